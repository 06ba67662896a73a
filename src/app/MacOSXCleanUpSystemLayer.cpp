#include "app/MacOSXCleanUpSystemLayer.h"

#include "prefs/Settings.h"
#include "system/InternetKillSwitchManager.h"
#include "system/RecordedHostPins.h"

// Every step forwards to one object over the MacOSXAbstractionImpl member; the DNS stack and the
// black-hole route manager get its name-server and protective-routing parts here, which works
// because m_osAbstraction and m_frontend are declared before them.
MacOSXCleanUpSystemLayer::MacOSXCleanUpSystemLayer()
    : m_dnsStack(m_osAbstraction.nameServers())
    , m_blackHoleRouteManager(m_osAbstraction.protectiveRouting(), m_frontend)
{
}

void MacOSXCleanUpSystemLayer::recoverDnsStack(const QStringList &stageNames)
{
    // The stack is set to the recorded stage names first, so popAll() undoes exactly those stages.
    m_dnsStack.setStack(stageNames);
    m_dnsStack.popAll();
}

void MacOSXCleanUpSystemLayer::removeRoutesToDns()
{
    m_osAbstraction.removeRoutesToDns();
}

void MacOSXCleanUpSystemLayer::removePinnedHostRoutes()
{
    RecordedHostPins::releaseAll(m_osAbstraction.hostRoutes());
}

void MacOSXCleanUpSystemLayer::cleanUpBlackHoleRoutes()
{
    m_blackHoleRouteManager.cleanUpBlackHoleRoutes();
}

void MacOSXCleanUpSystemLayer::enableKillSwitchInterfaces()
{
    Settings settings;
    // A fresh Settings supplies the stored records the kill-switch manager re-enables services
    // from.
    InternetKillSwitchManager::enableInterfaces(m_osAbstraction.networkServices(), settings);
}

void MacOSXCleanUpSystemLayer::endLeftEngine(qint64 pid, quint64 started)
{
    m_osAbstraction.engineTermination().endLeftEngine(pid, started);
}
