/*
 * Lists, switches and checks macOS network services. Listing goes through networksetup inside the
 * session's guarded call. Switching goes through the helper's runner. State checks go through the
 * runner after the held changes are made, and the default route is read from the IPv4 routing
 * table. Failures are reported through the session, and the checks then answer true.
 */
#include "system/MacOSXNetworkServices.h"

#include "prefs/Settings.h"
#include "system/HelperSession.h"
#include "system/NetworkSetup.h"
#include "system/RoutingTableIPv4.h"
#include "system/RoutingTableIPv4Exception.h"
#include "system/StelvaneCommandLines.h"
#include "system/StelvaneRunnerFailed.h"
#include "system/SystemLogging.h"

#include <QDebug>

MacOSXNetworkServices::MacOSXNetworkServices(HelperSession &session)
    : m_session(session)
{
}

void MacOSXNetworkServices::setInterfacesState(const QStringList &services, bool up)
{
    m_session.helperRun([&](StelvaneRunner &runner) {
        for (const QString &service : services)
            runner.execute(StelvaneCommandLines::setInterfaceState(service, up), false);
    });
}

void MacOSXNetworkServices::enableInterfaces(const QStringList &services)
{
    setInterfacesState(services, true);
}

void MacOSXNetworkServices::disableInterfaces(const QStringList &services)
{
    setInterfacesState(services, false);
}

void MacOSXNetworkServices::disableKillSwitchInterfaces()
{
    Settings settings;
    QStringList services;
    // guarded returns false when the listing failed. Then nothing is disabled and the stored
    // record stays as it was.
    if (!m_session.guarded([&] { services = NetworkSetup(m_session.networkSetup()).listAllNetworkServices(); }))
        return;
    QStringList disabled;
    for (const QString &service : services) {
        // For example, with services A, B and C where A and C are marked: the record is [A] after
        // A, still [A] after B, and [A, C] after C.
        if (settings.isInternetKillSwitchInterface(NetworkInterface(service))) {
            // Goes through the base's disableInterface, so each marked service gets a helper run
            // of its own.
            disableInterface(service);
            disabled << service;
        }
        // Recorded after every service, so a crash leaves the record of what is down.
        settings.setInternetKillSwitchDisabledInterfaces(disabled);
        settings.sync();
    }
}

QList<NetworkInterface> MacOSXNetworkServices::listNetworkInterfaces()
{
    QList<NetworkInterface> interfaces;
    // A failed listing leaves the returned list empty.
    m_session.guarded([&] {
        for (const QString &service : NetworkSetup(m_session.networkSetup()).listAllNetworkServices())
            interfaces << NetworkInterface(service);
    });
    return interfaces;
}

bool MacOSXNetworkServices::allInterfacesInState(const QStringList &services, bool enabled)
{
    m_session.makeHeld();
    try {
        for (const QString &service : services) {
            // Stops at the first service in the other state, while an empty list answers true.
            if (m_session.runner().isInterfaceEnabled(service) != enabled)
                return false;
        }
    } catch (const StelvaneRunnerFailed &failure) {
        // A failure ends the checks, and the answer is then true, as though every service were in
        // the state.
        m_session.reportFailure("StelvaneRunner failed", failure.title(), failure.text());
        m_session.report(QStringLiteral("Network Interfaces state can not be checked."), QString());
    }
    return true;
}

bool MacOSXNetworkServices::areInterfacesEnabled(const QStringList &services)
{
    return allInterfacesInState(services, true);
}

bool MacOSXNetworkServices::areInterfacesDisabled(const QStringList &services)
{
    return allInterfacesInState(services, false);
}

bool MacOSXNetworkServices::hasDefaultRoute()
{
    try {
        return RoutingTableIPv4::defaultRoutes().containsDefaultRoute();
    } catch (const RoutingTableIPv4Exception &failure) {
        m_session.report(QStringLiteral("Default route existence can not be checked."),
                         QStringLiteral("Error: ") + failure.text());
        qCDebug(lcSystem).noquote() << "Exception while getting the default route: " + failure.text();
        // Reported to the user and logged before answering true.
        return true;
    }
}
