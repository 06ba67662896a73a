#include "app/BackendServices.h"

#include "BuildConfig.h"
#include "app/AppLogging.h"
#include "prefs/PreferenceFile.h"

#include <QCoreApplication>
#include <QDebug>

BackendServices::WebSetup BackendServices::WebSetup::product()
{
    return {QString::fromLatin1(BuildConfig::clientIdentifier),
            SemVer(QString::fromLatin1(BuildConfig::applicationVersion)),
            QStringLiteral("https://") + QString::fromUtf8(BuildConfig::updateHost),
            QString::fromLatin1(BuildConfig::lifecycleToken)};
}

BackendServices::BackendServices(OsAbstraction &os, const WebSetup &web)
    : os(os)
    , dnsStack(os.nameServers())
    , blackHoleRoutes(os.protectiveRouting(), dispatcher)
    , killSwitchManager(os.networkServices())
    , lifeCycleClient(&networkAccessManager, web.clientIdentifier, web.version,
                      web.origin + QStringLiteral("/lifecycle/"), web.lifeCycleToken, QString())
    , webConfigSource(&networkAccessManager, web.clientIdentifier, web.version,
                      web.origin + QStringLiteral("/Config/default.txt"), QString(), diskSyncs)
    , whatIsMyLocation(&networkAccessManager, web.clientIdentifier, web.version,
                       web.origin + QStringLiteral("/cgi-bin/whatismylocation.pl"))
    , whatIsMyIp(&networkAccessManager, web.clientIdentifier, web.version,
                 web.origin + QStringLiteral("/cgi-bin/whatismyip.pl"))
    , backend(os, dnsStack, dispatcher, &networkAccessManager, blackHoleRoutes, lifeCycleClient, webConfigSource,
              whatIsMyIp)
{
    m_end.add(QStringLiteral("the kill switch's interfaces"), [this] { killSwitchManager.close(); });
    m_end.add(QStringLiteral("the built-in catalogue's install"), [this] { builtInCatalogue.stop(); });
    // Nothing is written once the run's end is done.
    m_end.add(QStringLiteral("the catalogue's disk sync stopped"), [this] { catalogueDiskSync.stop(); });
    m_end.add(QStringLiteral("the backend's end: the name servers of the start"),
              [this] { backend.restoreStartNameServers(); });
    m_end.add(QStringLiteral("the backend's end: the usage counts"), [] { VpnBackendMain::saveUsageCounts(); });
    m_end.add(QStringLiteral("the global black holes"), [this] { blackHoleRoutes.releaseGlobalBlackHoleRoutes(); });
    // The run's writes, handed to the preferences' writer, are on the file
    // when the window goes: nothing of the run is left to do after it.
    m_end.add(QStringLiteral("the preferences on the disk"), [] { PreferenceFile::write(); });
    // The web's catalogue is told from the one in place, and the disk sync
    // brings the install onto the disk; no check meanwhile.
    webConfigSource.waitFor(builtInCatalogue);
    QObject::connect(&builtInCatalogue, &BuiltInCatalogueInstall::finished, &webConfigSource, [this] {
        webConfigSource.checkForUpdate();
        catalogueDiskSync.start();
    });
    // Once the loop is left: what still reports then reports to the frontends
    // that are still attached.
    if (QCoreApplication::instance())
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &backend, [this] { end(); });
}

BackendServices::~BackendServices()
{
    if (backend.isInitialised() && !m_end.hasRun())
        qCWarning(lcApp) << "BackendServices - torn down without the run's end: none of its steps is done now";
}

void BackendServices::init(QSharedPointer<OpenVpnLifeCycleHandler> extraHandler, bool recoverDnsStack)
{
    backend.init(std::move(extraHandler), recoverDnsStack);
    builtInCatalogue.start();
}

void BackendServices::end()
{
    if (backend.isInitialised())
        m_end.run();
}
