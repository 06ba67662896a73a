#include "gui/OrvalVPNRunnable.h"

#include "BuildConfig.h"
#include "app/DaemonVpnFrontend.h"
#include "app/RunnableConstructorException.h"
#include "core/NullHandler.h"
#include "gui/ApplicationTranslation.h"
#include "gui/FrontendLifecycle.h"
#include "gui/GuiLogging.h"
#include "gui/MessageBoxOrvalVPN.h"
#include "gui/OrvalVPNMainWindow.h"
#include "gui/ServerListWidgetStyle.h"
#include "gui/StartupChecks.h"
#include "gui/StyleOrvalVpn.h"
#include "gui/TrayIcon.h"
#include "prefs/Settings.h"
#include "prefs/UserStatistics.h"

#include <QApplication>
#include <QDebug>
#include <QMainWindow>
#include <QTimer>
#include <QTranslator>

OrvalVPNRunnable::OrvalVPNRunnable(QApplication &application)
    : m_application(application)
    , m_statistics(&UserStatistics::getUserStatistics())
    , m_session(QSharedPointer<ConnectionSessionModel>::create(Settings().getMyLocation()))
    , m_services(m_os, BackendServices::WebSetup::product())
{
    m_services.dispatcher.add(m_serverSites);
    m_services.dispatcher.add(m_session);
    connect(&m_services.whatIsMyLocation, &WhatIsMyLocation::updateLocation, this, &OrvalVPNRunnable::updateMyLocation);
    if (!m_negotiator.negotiate()) {
        throw RunnableConstructorException(
            QStringLiteral("Error: client server negotiation failed. Please check the log for more details"), 1);
    }
    connect(&m_negotiator, &ClientServerNegotiator::exitApplication, this, &OrvalVPNRunnable::onExitApplication);
    // A second start shows this one's window, raised and not minimised.
    connect(&m_negotiator, &ClientServerNegotiator::showApplication, this, &OrvalVPNRunnable::showMainWindow);
}

OrvalVPNRunnable::~OrvalVPNRunnable() = default;

int OrvalVPNRunnable::run()
{
    // Before the start-up checks: their questions are the first boxes.
    MessageBoxFactory::setInstance(QSharedPointer<MessageBoxOrvalVPN>::create());
    StartupChecks checks(*m_statistics);
    checks.checkIfPreferenceFileIsWritable();
    const bool recoverDnsStack = checks.dnsStackRecoveryIsNecessary();
    connect(&m_services.builtInCatalogue, &BuiltInCatalogueInstall::finished, this,
            &OrvalVPNRunnable::onBuiltInCatalogueInstallOver);
    m_services.init(QSharedPointer<NullHandler>::create(), recoverDnsStack);
    // The catalogue installed before; the built-in one's install goes on
    // beside the window.
    m_serverSites->reload();

    QTranslator translator;
    qCDebug(lcGui) << "OrvalVPN " << BuildConfig::applicationVersion;
    ApplicationTranslation::install(translator);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    ServerListWidgetStyle::setInstance(QSharedPointer<StyleOrvalVpn>::create());
    if (Settings().getHideFromDock())
        m_os.desktop().hideDockIcon();
    else
        m_os.desktop().showDockIcon();

    m_logOnlyFrontend.reset(
        new DaemonVpnFrontend(&m_services.networkAccessManager, m_services.backend, m_services.whatIsMyLocation));
    m_services.dispatcher.add(m_logOnlyFrontend);
    m_lifecycle.reset(new FrontendLifecycle(
        m_services.dispatcher, m_services.backend, *m_session, [this] { return makeTrayIcon(); },
        FrontendLifecycle::mainWindowFactory<OrvalVPNMainWindow>([this] { return makeMainWindow(); })));
    // The restores and writes of the run's end, while the windows still show:
    // the process then ends as they go.
    m_lifecycle->setFinalSteps([this] { m_services.end(); });
    {
        const Settings settings;
        m_lifecycle->createStartupFrontends(settings.trayIconEnabled(), settings.shouldStartMinimized());
    }
    QTimer::singleShot(0, this, [this] { m_startWrites.reset(); });
    // Once the window is up: the collection runs programs and lists the bundle.
    QTimer::singleShot(0, &m_os, [this] { m_os.desktop().printSystemInfo(); });

    const int exitCode = m_application.exec();
    // Nothing the windows emit as they go reaches it.
    m_lifecycle.reset();
    releaseFrontends();
    // The process-wide instances hold icons and styles that must not
    // outlive the application they were made with.
    ServerListWidgetStyle::setInstance({});
    MessageBoxFactory::setInstance({});
    return exitCode;
}

void OrvalVPNRunnable::onBuiltInCatalogueInstallOver(bool installed)
{
    if (installed)
        m_serverSites->reload();
    StartupChecks(*m_statistics).connectAtLaunchIfNecessary(m_services.backend, m_os.tunTapDriver(), *m_serverSites);
}

bool OrvalVPNRunnable::isVPNRunning()
{
    return m_session->isActive();
}

bool OrvalVPNRunnable::isNetworkGloballyProtected()
{
    return m_services.blackHoleRoutes.isNetworkGloballyProtected();
}

void OrvalVPNRunnable::onAskAndExitApplication(QWidget *parent)
{
    if (m_lifecycle)
        m_lifecycle->onAskAndExitApplication(parent);
}

void OrvalVPNRunnable::onExitApplication()
{
    if (m_lifecycle)
        m_lifecycle->onExitApplication();
}

void OrvalVPNRunnable::showMainWindow()
{
    if (m_lifecycle)
        m_lifecycle->showMainWindow();
}

void OrvalVPNRunnable::toggleMainWindowVisibility()
{
    if (m_lifecycle)
        m_lifecycle->toggleMainWindowVisibility();
}

void OrvalVPNRunnable::detachFrontend(VpnFrontend *frontend)
{
    if (m_lifecycle)
        m_lifecycle->detachFrontend(frontend);
}

void OrvalVPNRunnable::detachTrayIcon()
{
    if (m_lifecycle)
        m_lifecycle->detachTrayIcon();
}

void OrvalVPNRunnable::updateMyLocation(GeoLocation geoLocation)
{
    // A look-up answered while a connection comes up saw the VPN's exit.
    if (isVPNRunning()) {
        qCDebug(lcGui) << "OrvalVPNRunnable - location ignored while a connection starts or runs";
        return;
    }
    Settings().setMyLocation(geoLocation);
    // Without a stored site the chosen one is the nearest.
    m_serverSites->chooseDefault();
    m_session->setOwnLocation(geoLocation);
}

void OrvalVPNRunnable::createNewTrayIcon()
{
    if (m_lifecycle)
        m_lifecycle->createNewTrayIcon();
}

void OrvalVPNRunnable::createNewMainWindow()
{
    if (m_lifecycle)
        m_lifecycle->createNewMainWindow();
}

void OrvalVPNRunnable::attachObserver(const QSharedPointer<VpnFrontend> &observer)
{
    m_services.dispatcher.add(observer);
}

QSharedPointer<TrayIcon> OrvalVPNRunnable::makeTrayIcon()
{
    return QSharedPointer<TrayIcon>(
        new TrayIcon(m_services.backend, m_os.tunTapDriver(), *m_statistics, *m_serverSites, *m_session),
        &QObject::deleteLater);
}

QSharedPointer<OrvalVPNMainWindow> OrvalVPNRunnable::makeMainWindow()
{
    QSharedPointer<OrvalVPNMainWindow> window(new OrvalVPNMainWindow(m_os, *this, &m_services.networkAccessManager,
                                                                     *m_statistics, m_services.backend, *m_serverSites,
                                                                     *m_session, m_services.lifeCycleClient),
                                              &QObject::deleteLater);
    // Before the lifecycle's answer (connected by the factory): the windows
    // are fed the sites a save changed before they show the preferences again.
    connect(window.data(), &OrvalVPNMainWindow::settingsSaved, m_serverSites.data(), &ServerSiteModel::reload);
    return window;
}

void OrvalVPNRunnable::releaseFrontends()
{
    // The log-only frontend stays: it hears the backend's teardown.
    m_services.dispatcher.detachAllFrontendsOfType<QMainWindow>();
    m_services.dispatcher.detachAllFrontendsOfType<TrayIcon>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
