#pragma once

#include <QString>

#include <QList>

class HalvorixServerSite;
class ServerSiteModel;
class TunTapDriver;
class UserStatistics;
class VpnBackend;

// What the GUI run decides before and right after its windows appear:
// whether the preference file can be written, whether the DNS state of an
// unclean shutdown is restored, and whether and where to connect at launch.
// Each operation reads the preferences anew and may ask the user.
class StartupChecks
{
public:
    explicit StartupChecks(UserStatistics &statistics);

    void checkIfPreferenceFileIsWritable();
    // True when the backend shall restore the DNS stack the last run left.
    bool dnsStackRecoveryIsNecessary();
    // Where the preferences ask for it: to the site of the model's default
    // rule, which becomes the chosen one.
    void connectAtLaunchIfNecessary(VpnBackend &backend, TunTapDriver &tunTapDriver, ServerSiteModel &sites);

    static const QString NOT_WRITABLE_TEXT;
    static const QString NOT_WRITABLE_INFORMATIVE_TEXT;
    static const QString RECOVERY_FAILED_TEXT;
    static const QString DNS_UNCLEAN_TEXT;
    static const QString DNS_UNCLEAN_INFORMATIVE_TEXT;
    static const QString DNS_RECOVER_BUTTON_TEXT;
    static const QString DNS_FORGET_BUTTON_TEXT;
    static const QString DNS_CHECK_BOX_TEXT;

private:
    // The last site with that identifier; false when there is none.
    static bool findServerSite(const QList<HalvorixServerSite> &sites, const QString &siteId, HalvorixServerSite &site);

    UserStatistics &m_statistics;
};
