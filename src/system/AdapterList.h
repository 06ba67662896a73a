#pragma once

#include "prefs/PreferenceStore.h"
#include "system/Adapter.h"

#include <QList>
#include <QString>
#include <QStringList>

// The name servers of every network service: saved per stage in the settings
// store (group "saved-network-adapter-state"), set, switched to DHCP and
// restored. Every operation lists the services anew, once, and asks for the
// name servers of the services listed last time beside the listing, so that
// the listing and the queries are one wave while the services stay the same.
// Failures are thrown:
// NetworkSetupFailed when the services cannot be listed, StelvaneRunnerFailed
// at the first helper run that fails (later services are left alone).
class AdapterList
{
public:
    // `store`: the settings store the stages are saved in; `services`: the
    // services of the last listing, updated by each.
    AdapterList(const QString &networkSetupProgram, StelvaneRunner &runner, PreferenceStore &store,
                QStringList &services);

    QList<Adapter> adapterAddresses() const;

    // Saves every service's name servers under stage (on disk before any
    // change), then sets servers when not empty.
    void pushNameServers(const QString &stage, const QStringList &servers) const;
    // A push's first half: lists the services and saves their name servers
    // under stage, on disk when it returns if `changeFollows`; the services
    // as listed.
    QList<Adapter> saveNameServers(const QString &stage, bool changeFollows) const;
    void setNameServers(const QStringList &servers) const;
    void removeNameServers() const;
    void restoreNameServers(const QString &stage) const;

    static const char *const SettingsGroup;

private:
    void setNameServers(const QList<Adapter> &adapters, const QStringList &servers) const;

    QString m_networkSetupProgram;
    StelvaneRunner &m_runner;
    PreferenceStore &m_store;
    QStringList &m_services;
};
