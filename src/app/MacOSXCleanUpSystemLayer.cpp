#include "app/MacOSXCleanUpSystemLayer.h"

#include "prefs/Settings.h"
#include "system/InternetKillSwitchManager.h"
#include "system/PinnedHostRoutes.h"

MacOSXCleanUpSystemLayer::MacOSXCleanUpSystemLayer()
    : m_dnsStack(m_osAbstraction)
    , m_blackHoleRouteManager(m_osAbstraction, m_frontend)
{
}

void MacOSXCleanUpSystemLayer::recoverDnsStack(const QStringList &stageNames)
{
    m_dnsStack.setStack(stageNames);
    m_dnsStack.popAll();
}

void MacOSXCleanUpSystemLayer::removeRoutesToDns()
{
    m_osAbstraction.removeRoutesToDns();
}

void MacOSXCleanUpSystemLayer::removePinnedHostRoutes()
{
    PinnedHostRoutes::releaseAll(m_osAbstraction);
}

void MacOSXCleanUpSystemLayer::cleanUpBlackHoleRoutes()
{
    m_blackHoleRouteManager.cleanUpBlackHoleRoutes();
}

void MacOSXCleanUpSystemLayer::enableKillSwitchInterfaces()
{
    Settings settings;
    InternetKillSwitchManager::enableInterfaces(m_osAbstraction, settings);
}

void MacOSXCleanUpSystemLayer::endLeftEngine(qint64 pid, quint64 started)
{
    m_osAbstraction.endLeftEngine(pid, started);
}
