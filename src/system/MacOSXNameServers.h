#pragma once

#include "prefs/PreferenceStore.h"
#include "system/NameServers.h"

class AdapterList;
class HelperSession;

// macOS's name servers: set per network service through the helper, saved
// per stage in the layer's store, read from /etc/resolv.conf.
class MacOSXNameServers : public NameServers
{
public:
    explicit MacOSXNameServers(HelperSession &session);

    void setNameServers(const QStringList &servers) override;
    void removeNameServers() override;
    void pushNameServers(const QString &stage, const QStringList &servers, int mode) override;
    void restoreNameServers(const QString &stage) override;
    QList<QHostAddress> currentNameServers() override;

private:
    // The services' name servers through the layer's store and the services last listed.
    AdapterList adapters();
    // A push's listing and saving at once, its settings held beside the
    // other held changes.
    void holdPush(const QString &stage, const QStringList &servers);

    HelperSession &m_session;
    // The store the services' saved name servers are kept in, open for the
    // layer's life: a store opened anew first writes out what other holders
    // have pending, and a push's two records (the DNS stack's and the saved
    // servers) would reach the disk in two writes instead of one.
    PreferenceStore m_store;
    // The network services of the last listing: the next asks for their
    // name servers beside the listing.
    QStringList m_services;
};
