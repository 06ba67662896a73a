// Pictures of the connection pages on a real X server, for people to look at
// (build/screenshots/tst_pagesxvfb-*.png): each page filled as a connection
// would fill it, with the shipped translation.
#include "Screenshot.h"
#include "SiteConnectionParameters.h"
#include "SiteWithFiles.h"
#include "catalogue/ConnectionSessionModel.h"
#include "core/ByteCount.h"
#include "core/VpnConnectionState.h"
#include "core/VpnStartupProgress.h"
#include "gui/AboutDialog.h"
#include "gui/ApplicationTranslation.h"
#include "gui/ConnectionStatus.h"
#include "gui/MessageBoxOrvalVPN.h"
#include "gui/NullEventMessageCloser.h"
#include "gui/OrvalVPNLoadingWidget.h"
#include "gui/OrvalVPNLoginWidget.h"
#include "gui/OrvalVPNStatusWidget.h"
#include "gui/ServerSiteFacts.h"
#include "gui/ServerSiteFactsForStatusBar.h"
#include "prefs/Settings.h"

#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <QTranslator>

namespace {
// Each call builds a new SiteConnectionParameters for a Zurich site over UDP, owned by the shared
// pointer, so every progress step and state below gets its own instance.
QSharedPointer<ConnectionParameters> parameters()
{
    return QSharedPointer<ConnectionParameters>(new SiteConnectionParameters(
        SiteConnectionParameters::makeSite(QStringLiteral("CH"), QStringLiteral("Zurich"), true),
        HalvorixServerSite::UDP, QStringLiteral("none"), QStringLiteral("SHA512"), true));
}
} // namespace

// Each slot builds one page, fills it and saves its picture through shoot; only statusReconnecting
// also compares label texts.
class TestPagesXvfb : public QObject
{
    Q_OBJECT

    QTranslator m_translator;

    // Waits until the X server has exposed the page before the grab. A failing QVERIFY here
    // returns only from shoot: the test is marked failed, but the calling slot goes on.
    static void shoot(QWidget &page, const QString &name)
    {
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(!Screenshot::saveWidget(page, name).isEmpty());
    }

    // The dispatcher feeds the session the start before the window has the page show it.
    static void startOn(OrvalVPNStatusWidget &page, ConnectionSessionModel &session)
    {
        // The first progress step reaches the session before the page is given it; the page is
        // then sized and initialized, in that order.
        session.onVpnStartupProgress(
            VpnStartupProgress(parameters(), VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::INITIAL));
        page.setSession(session);
        page.resize(340, 440);
        page.initialize();
    }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(vpnbackend);
        // The pictures need a real X server; under another platform plugin the test stops here
        // instead of saving pictures.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(ApplicationTranslation::install(m_translator));
    }

    void connectionStatus()
    {
        ConnectionStatus status;
        status.setState(QStringLiteral("CONNECTED"));
        shoot(status, QStringLiteral("connection-status"));
    }

    // A short question over a long explanation, as Restore Defaults asks it.
    void questionWithALongExplanation()
    {
        MessageBoxOrvalVPN factory;
        NullEventMessageCloser closer;
        // A short question with a long informative text and No as the default button, so the
        // picture shows how the box wraps a long explanation under its question.
        const QSharedPointer<QMessageBox> box = factory.getMessageBox(
            nullptr, QStringLiteral("Restore the default settings?"), QMessageBox::Yes | QMessageBox::No,
            MessageBoxFactory::Question,
            QStringLiteral("Every preference goes back to its default at once, the remembered credentials and the "
                           "dedicated IP servers included; Cancel will not bring them back."),
            QString(), QMessageBox::No, 0, &closer);
        shoot(*box, QStringLiteral("question-long-explanation"));
    }

    void about()
    {
        AboutDialog about;
        shoot(about, QStringLiteral("about"));
    }

    void facts()
    {
        QTemporaryDir dir;
        // Both files and both marks, so the pictures show every fact at once: both protocols,
        // TCP's cipher and both icons.
        const HalvorixServerSite site = siteWithFiles(dir, BOTH_FILES, true, true);
        ServerSiteFacts panel;
        panel.onServerSite(site);
        shoot(panel, QStringLiteral("site-facts"));
        ServerSiteFactsForStatusBar line;
        line.onServerSite(site);
        shoot(line, QStringLiteral("site-facts-status-bar"));
    }

    void loading()
    {
        using P = VpnStartupProgress;
        OrvalVPNLoadingWidget page;
        page.resize(440, 440);
        // A start as the loading page receives it: an initial step, two checks that each run and
        // then succeed, and a skippable hostname lookup still running; the SUCCESS steps carry no
        // step name.
        const QList<QPair<P::ProgressState, QString>> steps = {
            {P::INITIAL, P::INIT_CONNECTION}, {P::RUNNING, P::PRELIMINARY_CHECKS},
            {P::SUCCESS, QString()},          {P::RUNNING, P::PREPARE_OPENVPN_ENVIRONMENT},
            {P::SUCCESS, QString()},          {P::RUNNING_SKIPPABLE, P::LOOKUP_HOSTNAME_BEFORE_CONNECTING}};
        for (const auto &step : steps)
            page.updateProgress(VpnStartupProgress(parameters(), step.second, step.first));
        // Called by name, so the warning appears in the picture without waiting for a real
        // timeout; it fails if displayTimeoutWarning is not invokable.
        QVERIFY(QMetaObject::invokeMethod(&page, "displayTimeoutWarning"));
        shoot(page, QStringLiteral("loading"));
    }

    void login()
    {
        // Remembers credentials through Settings before the page is built, then authFailed(true)
        // puts the page in its failed state for the picture.
        Settings().rememberCredentials(QStringLiteral("alice"), QStringLiteral("s3cret"));
        OrvalVPNLoginWidget page;
        page.authFailed(true);
        page.resize(320, 360);
        shoot(page, QStringLiteral("login"));
    }

    void status()
    {
        ConnectionSessionModel session;
        OrvalVPNStatusWidget page;
        startOn(page, session);
        page.setUpdateServer(QStringLiteral("https://www.orvalvpn.example/whats-my-ip.php"));
        VpnConnectionState state(parameters());
        state.updateState(QStringLiteral("CONNECTED"), QStringLiteral("SUCCESS"), QStringLiteral("10.8.0.6"),
                          QStringLiteral("192.0.2.1"));
        state.tlsCipherChanged(true, QStringLiteral("TLSv1.3"), QStringLiteral("TLS_AES_256_GCM_SHA384"));
        // The last time lies 3725 seconds before now, that is 1 h 2 min 5 s, so hours, minutes and
        // seconds are all non-zero in any duration taken from it.
        state.updateConnectionTimes(1, QDateTime::currentDateTime(), 0, QDateTime::currentDateTime().addSecs(-3725));
        state.updatedDetectedPublicIp(VpnConnectionState::FOUND, QHostAddress(QStringLiteral("192.0.2.1")), 1);
        page.onUpdateState(state);
        // 5 × 1024 × 1024 + 300000 = 5542880 bytes and 812345 bytes, so neither count is a round
        // number.
        page.onUpdateByteCount(ByteCount(5 * 1024 * 1024 + 300000, 812345));
        shoot(page, QStringLiteral("status"));
    }

    // The engine connects again, its cause not known yet (OpenConnect's first
    // seconds of an outage): its state word, and the line in words beside it.
    void statusReconnecting()
    {
        ConnectionSessionModel session;
        OrvalVPNStatusWidget page;
        startOn(page, session);
        VpnConnectionState state(parameters());
        state.updateState(QStringLiteral("CONNECTED"), QStringLiteral("SUCCESS"), QStringLiteral("10.8.0.6"),
                          QStringLiteral("192.0.2.1"));
        // Here the states go to the session, not to the page, so what the page shows comes through
        // the session it was given in startOn.
        session.onUpdateState(state);
        const QDateTime since = QDateTime::currentDateTime();
        // The phase arrives while the session still holds CONNECTED; the RECONNECTING state
        // follows it.
        session.onConnectionPhase(ConnectionPhase(ConnectionPhase::Stage::Reconnecting, ConnectionPhase::Reason::Engine,
                                                  ConnectionFailure(ConnectionFailure::LINK_INTERRUPTED), true, 0,
                                                  since));
        state.updateState(QStringLiteral("RECONNECTING"), QString(), QString(), QString());
        session.onUpdateState(state);
        shoot(page, QStringLiteral("status-reconnecting"));
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("status"))->text(), QStringLiteral("RECONNECTING"));
        // The failure line joins the phase's start time, in the locale's short time format, with
        // the text for LINK_INTERRUPTED; since is the same value that was given to the phase.
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("failure"))->text(),
                 "Reconnecting since " + QLocale().toString(since.time(), QLocale::ShortFormat)
                     + ": the connection to the server was interrupted.");
    }
};

// Creates the application the pages need and runs the private slots in declaration order.
QTEST_MAIN(TestPagesXvfb)
#include "tst_pagesxvfb.moc"
