// The main window on a real X server with twm and a tray: pictures of its
// pages for people to look at (build/screenshots/tst_mainwindowxvfb-*.png),
// a close through the window manager and a minimise through xdotool.
#include "MainWindowServices.h"
#include "Screenshot.h"
#include "SiteConnectionParameters.h"

#include "backend/VpnFrontendDispatcher.h"
#include "catalogue/CountryCode.h"
#include "catalogue/HalvorixConfig.h"
#include "catalogue/LocalConfigSource.h"
#include "catalogue/NullConnectionParameters.h"
#include "core/ByteCount.h"
#include "core/VpnStartupProgress.h"
#include "core/VpnStartupResult.h"
#include "core/VpnTerminationReport.h"
#include "gui/ApplicationTranslation.h"
#include "gui/StyleOrvalVpn.h"
#include "prefs/Settings.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QTranslator>

Q_DECLARE_METATYPE(VpnFrontend *)

namespace {

const QString DEDICATED = QStringLiteral("ZAF-255.255.255.254");
// A server's own words for refusing a login, as long as such a sentence gets.
const QString SERVER_REASON = QStringLiteral(
    "too many login attempts from your address: wait 15 minutes, or reset your password on the account page");

// Returns the first server site whose id equals the given one, scanning the configured server
// sites in order. When nothing matches, a default-constructed site comes back rather than an
// error, so callers such as parameters() get a blank site and not a failure.
HalvorixServerSite siteOf(const QString &id)
{
    for (const HalvorixServerSite &site : HalvorixConfig::getServerSites()) {
        if (site.getId() == id)
            return site;
    }
    return HalvorixServerSite();
}

// Builds fresh parameters on each call for the JPN-Tokyo site over UDP with AES-256-GCM and
// SHA512. The tests pass them to startup steps, states, password requests and end reports, so
// every event fed to the window names the same connection.
QSharedPointer<ConnectionParameters> parameters()
{
    return QSharedPointer<ConnectionParameters>(
        new SiteConnectionParameters(siteOf(QStringLiteral("JPN-Tokyo")), HalvorixServerSite::UDP,
                                     QStringLiteral("AES-256-GCM"), QStringLiteral("SHA512")));
}

// Runs xdotool synchronously and reports success only for exit code 0. QProcess::execute gives -2
// when the program cannot be started and -1 when it crashes, so a missing xdotool fails the
// calling QVERIFY.
bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// The services with the window made at once.
struct WindowWorld : MainWindowServices
{
    // Calling create() in the constructor gives a test a built window from one declaration.
    // hiddenToTheTrayOnceConnected uses the plain services instead, because it must feed events to
    // the session before the window exists.
    WindowWorld() { create(); }
};

// Every shown text of the window that does not fit its widget: plain labels
// line by line against their contents, every entry of a shown drop-down
// list against its edit field.
QStringList cutTexts(const QWidget &window)
{
    // Collects one message per overflowing text, as "objectName "text" in N px", so a failing
    // check prints every offender at once rather than only the first.
    QStringList cut;
    // Searches every descendant label, hidden ones included, so the visibility test below is what
    // limits the check to text on the current page.
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        // Word-wrapped labels are skipped because their lines break to fit the width, and empty
        // labels have nothing to cut.
        if (!label->isVisible() || label->wordWrap() || label->text().isEmpty())
            continue;
        // Rich text is skipped because its drawn width is not the font's advance of the raw
        // markup. AutoText counts as rich when Qt::mightBeRichText says so, which is the same
        // guess the label makes.
        if (label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            continue;
        const QFontMetrics metrics = label->fontMetrics();
        for (const QString &line : label->text().split('\n')) {
            if (metrics.horizontalAdvance(line) > label->contentsRect().width())
                cut << QStringLiteral("%1 \"%2\" in %3 px")
                           .arg(label->objectName(), line)
                           .arg(label->contentsRect().width());
        }
    }
    for (const QComboBox *box : window.findChildren<QComboBox *>()) {
        if (!box->isVisible())
            continue;
        // Fills the style option as the box would for painting, so subControlRect returns the
        // width the style really leaves for the text beside the arrow.
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        const int room =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
        // Every item is checked, not only the current one, because any entry can become the shown
        // text.
        for (int i = 0; i < box->count(); ++i) {
            if (box->fontMetrics().horizontalAdvance(box->itemText(i)) > room)
                cut << QStringLiteral("%1 \"%2\" in %3 px").arg(box->objectName(), box->itemText(i)).arg(room);
        }
    }
    return cut;
}

// Whether a tool tip reads the name from its beginning, broken into lines:
// all of it or, with an ellipsis after it, as much as the tip holds.
bool tipReadsName(const QString &tip, const QString &name)
{
    // Whitespace is stripped from both strings, so the line breaks a tip inserts, and the spaces
    // they replace, do not count as differences.
    const QRegularExpression blanks(QStringLiteral("\\s"));
    QString shown = tip;
    shown.remove(blanks);
    QString whole = name;
    whole.remove(blanks);
    // Without a trailing ellipsis (U+2026), the tip must hold the whole name.
    if (!shown.endsWith(QChar(0x2026)))
        return shown == whole;
    // With an ellipsis, the rest must be a non-empty prefix of the name. For example, the name "My
    // own server My own server" and the tip "My own\nserver My…" reduce to "MyownserverMy", a
    // prefix of "MyownserverMyownserver", so the check passes. A tip that is only an ellipsis
    // fails.
    shown.chop(1);
    return !shown.isEmpty() && whole.startsWith(shown);
}

// A dedicated-IP site of the user's, named so, chosen as the default site.
HalvorixServerSite chooseSiteNamed(const QString &country, const QString &name)
{
    // Builds a site from the given country and name, a fixed address and the country table's
    // location for that ISO code, with the other fields empty, false or zero. Names of up to 5,000
    // characters reach here from the long-name tests.
    const HalvorixServerSite site(country, name, QString(), QString(), false, false, QDir(), {},
                                  QHostAddress(QStringLiteral("255.255.255.253")),
                                  CountryCode::findByIsoCode(country).getLocation(), QString(), 0);
    // Stores the site as the only dedicated-IP site and makes its id the default. A window made
    // afterwards therefore starts with it chosen, which keepsItsSizeWithALongSiteName checks
    // through chosenSite().
    Settings settings;
    settings.setServerSitesWithDedicatedIp({site});
    settings.setDefaultServerSite(site.getId());
    return site;
}

} // namespace

// Drives the main window on the X server. Each slot builds fresh services on settings that init()
// has reset, feeds frontend events directly and checks sizes, texts, signal counts or saved
// pictures.
class TestMainWindowXvfb : public QObject
{
    Q_OBJECT

    QTranslator m_translator;

    // Waits until the window is mapped and exposed, then 50 ms more for pending paints, before
    // saving the picture. An empty returned path fails the test. A QVERIFY inside a helper returns
    // only from the helper, so the calling test carries on after such a failure.
    static void shoot(QWidget &window, const QString &name)
    {
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        QVERIFY(!Screenshot::saveWidget(window, name).isEmpty());
    }

private slots:
    void initTestCase()
    {
        // Q_INIT_RESOURCE makes the vpnbackend resource file's contents reachable under ":/" in
        // this test binary.
        Q_INIT_RESOURCE(vpnbackend);
        // Stops the whole run unless Qt uses the xcb platform, since the window manager, tray and
        // xdotool steps need a real X server.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(ApplicationTranslation::install(m_translator));
        LocalConfigSource().execute();
        // Waits up to 10 s for a tray, which may register after the test process starts. Without
        // one, the tray-dependent rows of the close, minimise and connect tests would not apply.
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
        // The server list's rows as the GUI run paints them.
        ServerListWidgetStyle::setInstance(QSharedPointer<StyleOrvalVpn>::create());
    }

    // Drops the shared style set in initTestCase once all tests are done.
    void cleanupTestCase() { ServerListWidgetStyle::setInstance({}); }

    // Runs before every test function and every data row. It clears all settings, then sets a
    // default site, remembered credentials and a location, so each test starts from the same
    // stored state whatever the previous one changed.
    void init()
    {
        Settings settings;
        settings.clear();
        settings.setDefaultServerSite(QStringLiteral("CHE-Zurich"));
        settings.rememberCredentials(QStringLiteral("alice"), QStringLiteral("s3cret"));
        settings.setMyLocation(GeoLocation(48.2082, 16.3738));
    }

    // "Hide window to system tray when connected" (a system tray here): the
    // window goes to the tray once the run's connection is up, and only
    // then; a start that fails leaves it shown, where its notice is; a window
    // made during a connection stays. Steps: "progress" (a start's first),
    // "started", "aborted", "terminated", "phase STAGE" ("starting",
    // "connected", "reconnecting" after it had connected, "idle").
    void hiddenToTheTrayOnceConnected_data()
    {
        // option is the minimise-on-connect setting. before holds the steps fed to the session
        // while no window exists, steps those fed to the frontends afterwards, and detaches the
        // expected count of detachFrontend emissions.
        QTest::addColumn<bool>("option");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("detaches");
        // The shared prefix of most rows: a first startup step, a started result and the starting
        // phase.
        const QStringList started {"progress", "started", "phase starting"};
        QTest::newRow("connected") << true << QStringList() << started + QStringList {"phase connected"} << 1;
        QTest::newRow("connected, the option off")
            << false << QStringList() << started + QStringList {"phase connected"} << 0;
        QTest::newRow("starting") << true << QStringList() << started << 0;
        QTest::newRow("the start failed") << true << QStringList() << QStringList {"progress", "aborted"} << 0;
        QTest::newRow("the engine ended before connecting")
            << true << QStringList() << started + QStringList {"terminated", "phase idle"} << 0;
        QTest::newRow("connected again after a reconnection")
            << true << QStringList()
            << started + QStringList {"phase connected", "phase reconnecting", "phase connected"} << 1;
        // This row connects before the window exists, so only the reconnection reaches the new
        // window live, and no detach is expected.
        QTest::newRow("a window made during the connection")
            << true << started + QStringList {"phase connected"} << QStringList {"phase reconnecting"} << 0;
    }
    void hiddenToTheTrayOnceConnected()
    {
        QFETCH(bool, option);
        QFETCH(QStringList, before);
        QFETCH(QStringList, steps);
        QFETCH(int, detaches);
        Settings settings;
        settings.setTrayIconEnabled(true);
        settings.setMinimizeOnConnect(option);
        settings.setAutoLoginOnConnect(true);
        // Plain services: the window is not made yet, so the before steps reach only the session.
        MainWindowServices world;
        // Uses the session's parameters when it has some, else a null set, so every delivered
        // event names the connection the session reports.
        const QSharedPointer<ConnectionParameters> parameters =
            world.session.parameters() ? world.session.parameters()
                                       : QSharedPointer<ConnectionParameters>(new NullConnectionParameters);
        // Turns one step word into the matching frontend call on the given receiver. "progress" is
        // a first startup step, "started" or "aborted" a startup result, "terminated" an end
        // report, and any other word a phase named by its second word.
        const auto deliver = [&](VpnFrontend &to, const QString &step) {
            // A stage word missing from this map falls to value()'s default-constructed Stage.
            const QMap<QString, ConnectionPhase::Stage> stages {{"idle", ConnectionPhase::Stage::Idle},
                                                                {"starting", ConnectionPhase::Stage::Starting},
                                                                {"connected", ConnectionPhase::Stage::Connected},
                                                                {"reconnecting", ConnectionPhase::Stage::Reconnecting}};
            // section(' ', 1) takes the text after the first space: "phase connected" gives
            // "connected", and a word without a space gives an empty string.
            const QString stage = step.section(' ', 1);
            if (step == "progress")
                to.onVpnStartupProgress(
                    VpnStartupProgress(parameters, VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::INITIAL));
            else if (step == "started" || step == "aborted")
                to.onVpnStartupResult(VpnStartupResult(
                    parameters, step == "started" ? VpnStartupResult::STARTED : VpnStartupResult::ABORTED, QString(),
                    0));
            else if (step == "terminated")
                to.vpnTerminated(VpnTerminationReport(parameters));
            else
                to.onConnectionPhase(ConnectionPhase(stages.value(stage), ConnectionPhase::Reason::None,
                                                     ConnectionFailure(),
                                                     stage == "connected" || stage == "reconnecting"));
        };
        // The before steps go to the session alone; the window made on the next line learns of
        // them from the session, not as live events.
        for (const QString &step : before)
            deliver(world.session, step);
        // create() runs only after the before steps, which is what makes the last row a window
        // made during a connection.
        world.create();
        // The spy is attached after create, so only detaches caused by the steps below are
        // counted.
        QSignalSpy detach(world.window.data(), &OrvalVPNMainWindow::detachFrontend);
        for (const QString &step : steps)
            deliver(world.frontends, step);
        // The int cast matches the int column, since QSignalSpy's size() returns qsizetype in Qt
        // 6.
        QCOMPARE(int(detach.size()), detaches);
    }

    void pages()
    {
        using P = VpnStartupProgress;
        WindowWorld world;
        OrvalVPNMainWindow &window = *world.window;
        // The first picture is the connect page. 787 x 602 is the form's size that the other tests
        // also require.
        shoot(window, QStringLiteral("connect"));
        QCOMPARE(window.size(), QSize(787, 602));
        QCOMPARE(window.windowTitle(), QCoreApplication::applicationName());

        // Clicks the site button to open the server list, then calls the list widget's dismissed
        // member by name through the meta-object system, so the startup steps below start from
        // outside the list.
        QTest::mouseClick(window.findChild<QToolButton *>(QStringLiteral("selectServerSite")), Qt::LeftButton);
        shoot(window, QStringLiteral("server-list"));
        QMetaObject::invokeMethod(window.findChild<QWidget *>(QStringLiteral("serverListWidget")), "dismissed");

        // Startup steps in order: initial, running, success with no stage name, then a skippable
        // running step. The loading page is shot after a mix of states.
        const QList<QPair<P::ProgressState, QString>> steps = {
            {P::INITIAL, P::INIT_CONNECTION},
            {P::RUNNING, P::PRELIMINARY_CHECKS},
            {P::SUCCESS, QString()},
            {P::RUNNING_SKIPPABLE, P::LOOKUP_HOSTNAME_BEFORE_CONNECTING}};
        for (const auto &step : steps)
            world.frontends.onVpnStartupProgress(P(parameters(), step.second, step.first));
        shoot(window, QStringLiteral("loading"));

        // A connected state with local and remote addresses and a found public address, so the
        // status page has every field filled before its picture.
        VpnConnectionState state(parameters());
        state.updateState(QStringLiteral("CONNECTED"), QStringLiteral("SUCCESS"), QStringLiteral("10.8.0.6"),
                          QStringLiteral("192.0.2.1"));
        state.updatedDetectedPublicIp(VpnConnectionState::FOUND, QHostAddress(QStringLiteral("192.0.2.1")), 1);
        world.frontends.onUpdateState(state);
        // One direction gets 5 * 1024 * 1024 + 300000 = 5542880 bytes and the other 812345, both
        // left for the page to format.
        world.frontends.onUpdateByteCount(ByteCount(5 * 1024 * 1024 + 300000, 812345));
        shoot(window, QStringLiteral("status"));
        // Quit waits for the connection's end, and says so.
        window.onQuitting();
        // The engine's last states leave it.
        state.updateState(QStringLiteral("EXITING"), QStringLiteral("exit-with-notification"), QString(), QString());
        world.frontends.onUpdateState(state);
        // After quit was asked and the engine reports EXITING, the status bar's state label must
        // read exactly "Disconnecting...".
        QCOMPARE(window.statusBar()->findChild<QLabel *>(QStringLiteral("state"))->text(),
                 QStringLiteral("Disconnecting..."));
        shoot(window, QStringLiteral("status-quitting"));

        // A password request, then one with 2 and the server's long refusal, each shot as its own
        // login page.
        world.frontends.vpnPasswordRequest(PasswordRequestMessage(parameters(), 1));
        shoot(window, QStringLiteral("login"));
        world.frontends.vpnPasswordRequest(PasswordRequestMessage(parameters(), 2, SERVER_REASON));
        shoot(window, QStringLiteral("login-server-reason"));

        // Ends the connection, then announces an update, so the last page shot is the connect page
        // carrying the update notice.
        world.frontends.vpnTerminated(VpnTerminationReport(parameters(), false, false));
        window.onUpdateAvailable(QStringLiteral("2.0.0"), QUrl(QStringLiteral("https://www.orvalvpn.example/get")),
                                 QUrl(QStringLiteral("https://www.orvalvpn.example/changes")));
        shoot(window, QStringLiteral("connect-update"));
        // Also saves the whole screen, tray included, beside the window pictures.
        QVERIFY(!Screenshot::saveScreen(QStringLiteral("screen")).isEmpty());
    }

    // The window keeps the form's size over every site of the catalogue, a
    // pinned and a dedicated address, each proxy mode and every page of a
    // connection and its end; and no text it shows is cut.
    void keepsOneSizeAndWholeTexts()
    {
        {
            // Settings are written in an inner scope before the window exists, so it reads them
            // when made. GBR-London gets a pinned address, a ZAF dedicated site is added, and the
            // DEDICATED id gets a pinned address too.
            Settings settings;
            settings.setPinnedIP(QStringLiteral("GBR-London"), QHostAddress(QStringLiteral("255.255.255.254")));
            settings.setHasPinnedIP(QStringLiteral("GBR-London"), true);
            settings.setServerSitesWithDedicatedIp(
                {SiteConnectionParameters::makeSite(QStringLiteral("ZAF"), QStringLiteral("Johannesburg"), false,
                                                    QHostAddress(QStringLiteral("255.255.255.254")))});
            settings.setPinnedIP(DEDICATED, QHostAddress(QStringLiteral("192.0.2.77")));
        }
        WindowWorld world;
        OrvalVPNMainWindow &window = *world.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize form(787, 602);
        // Lets layouts settle for 20 ms, then fails with the place and actual size if the window
        // left 787 x 602, or with every cut text. Its QVERIFY2s return only from the lambda.
        const auto check = [&](const QString &where) {
            QTest::qWait(20);
            QVERIFY2(window.size() == form,
                     qPrintable(where + QStringLiteral(": %1 x %2").arg(window.width()).arg(window.height())));
            const QStringList cut = cutTexts(window);
            QVERIFY2(cut.isEmpty(), qPrintable(where + ": " + cut.join(", ")));
        };
        check("at the start");
        const QWidget &bottomPanel = *window.findChild<QWidget *>(QStringLiteral("bottomPanel"));
        // The panel height measured at the start, with the default site and no proxy, is the
        // reference every later site and mode must match.
        const int plainPanelHeight = bottomPanel.height();
        // Each proxy mode is saved in turn and announced through onSettingsSaved, then every
        // catalogue site is selected under it: three passes over the whole catalogue.
        for (const Settings::ProxySettings proxy : {Settings::DIRECT, Settings::CUSTOM, Settings::STEALTH}) {
            Settings().setProxySettings(proxy);
            window.onSettingsSaved();
            for (const HalvorixServerSite &site : HalvorixConfig::getServerSites()) {
                window.onServerSiteSelected(site);
                const QString where = QStringLiteral("proxy %1, %2").arg(int(proxy)).arg(site.getId());
                check(where);
                // The catalogue's names are whole, broken only between words.
                const QWidget &panel = *window.findChild<QWidget *>(QStringLiteral("connectWidget"));
                // Line breaks the label inserts are turned back into spaces, so a city broken over
                // two lines still equals the catalogue's name.
                QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("city"))->text().replace('\n', ' '), site.getCity());
                QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("country"))->text().replace('\n', ' '),
                         CountryCode::findByIsoCode(site.getCountryCode()).getName());
                // Catches failures from check, whose QVERIFY2 leaves only the lambda. This ends
                // the test at the first bad site instead of reporting every later one.
                if (QTest::currentTestFailed())
                    return;
                // Stealth or not, with an address pinned or dedicated or
                // not, the panel does not jump. Its layout settles from the
                // event loop, which a loaded machine runs late.
                QTRY_VERIFY2(bottomPanel.height() == plainPanelHeight, qPrintable(where));
            }
            // One picture per run, taken after the last site of the stealth pass.
            if (proxy == Settings::STEALTH)
                shoot(window, QStringLiteral("connect-stealth-proxy"));
        }
        Settings().setProxySettings(Settings::DIRECT);
        window.onSettingsSaved();
        // Selects the dedicated ZAF site set above, which also has a pinned address, so both
        // addresses show at once.
        window.onServerSiteSelected(siteOf(DEDICATED));
        check("dedicated and pinned");
        QTRY_COMPARE(bottomPanel.height(), plainPanelHeight);
        shoot(window, QStringLiteral("connect-dedicated-ip"));
        // The pinned address stands over the dedicated one, the captions end together.
        const QWidget &panel = *window.findChild<QWidget *>(QStringLiteral("connectWidget"));
        // Returns a named child's rectangle in the panel's coordinates, so widgets in different
        // sub-layouts can be compared.
        const auto at = [&panel](const char *name) {
            const QWidget *widget = panel.findChild<QWidget *>(QLatin1String(name));
            return QRect(widget->mapTo(&panel, QPoint(0, 0)), widget->size());
        };
        // The two addresses must start at the same x, and their captions must end at the same x.
        QCOMPARE(at("remoteIp").left(), at("dedicatedIp").left());
        QCOMPARE(at("remoteIpLabel").right(), at("dedicatedIpLabel").right());
        window.onServerSiteSelected(siteOf(QStringLiteral("GBR-London")));
        QTRY_COMPARE(bottomPanel.height(), plainPanelHeight);
        shoot(window, QStringLiteral("connect-pinned-ip"));

        using P = VpnStartupProgress;
        // The first stage is sent as INITIAL and the others as RUNNING, as a real start would send
        // them.
        for (const QString &stage : {P::INIT_CONNECTION, P::PRELIMINARY_CHECKS, P::LOOKUP_HOSTNAME_BEFORE_CONNECTING}) {
            world.frontends.onVpnStartupProgress(
                P(parameters(), stage, stage == P::INIT_CONNECTION ? P::INITIAL : P::RUNNING));
            check("loading " + stage);
        }
        VpnConnectionState state(parameters());
        // Each engine state is fed in turn on one state object, and the window is checked after
        // each.
        for (const char *name : {"ASSIGN_IP", "CONNECTING", "RECONNECTING", "CONNECTED"}) {
            state.updateState(QString::fromLatin1(name), QStringLiteral("SUCCESS"), QStringLiteral("10.8.0.6"),
                              QStringLiteral("192.0.2.1"));
            world.frontends.onUpdateState(state);
            check(QStringLiteral("status ") + name);
        }
        world.frontends.vpnPasswordRequest(PasswordRequestMessage(parameters(), 1));
        check("login");
        world.frontends.vpnPasswordRequest(PasswordRequestMessage(parameters(), 2, SERVER_REASON));
        check("login with the server's words");
        world.frontends.vpnTerminated(VpnTerminationReport(parameters(), false, false));
        check("terminated");
        // A new start after the end checks that the loading page comes back at the same size.
        world.frontends.onVpnStartupProgress(P(parameters(), P::INIT_CONNECTION, P::INITIAL));
        check("a second start");
    }

    // A password of 10 characters shows all its dots, the first one too.
    void passwordFieldShowsTenDots()
    {
        // Replaces the password set by init() with a 10-character one before the window reads it.
        Settings().rememberCredentials(QStringLiteral("alice"), QStringLiteral("0123456789"));
        WindowWorld world;
        OrvalVPNMainWindow &window = *world.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto &field = *window.findChild<QWidget *>(QStringLiteral("connectWidget"))
                                 ->findChild<QLineEdit *>(QStringLiteral("password"));
        QStyleOptionFrame option;
        option.initFrom(&field);
        option.lineWidth = field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field);
        // Takes the password character from the style hint the line edit uses, so the width
        // measured is that of the glyph actually drawn.
        const QChar dot(field.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, &field));
        // As the line edit sizes itself for a text: 2 pixels on either side, its frame around.
        const int dots = field.fontMetrics().horizontalAdvance(QString(10, dot));
        // Asks the style to add frame and margins to the text width plus 4, as the line edit does
        // for its own size. For example, ten 8 px dots give 80 + 4 = 84 px before the frame is
        // added.
        const int needed = field.style()
                               ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(dots + 4, field.height()), &field)
                               .width();
        QVERIFY2(needed <= field.width(),
                 qPrintable(QStringLiteral("%1 px needed, %2 px wide").arg(needed).arg(field.width())));
        QCOMPARE(window.size(), QSize(787, 602));
    }

    void keepsItsSizeWithALongSiteName_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("name");
        // Each row gives a country code and a name. The country is Switzerland except for the last
        // row.
        QTest::newRow("5,000 characters") << "CHE" << QString(5000, QLatin1Char('W'));
        QTest::newRow("an address") << "CHE" << QStringLiteral("https://dedicated-vpn.example.com/servers/zurich-1");
        QTest::newRow("many words") << "CHE" << QStringLiteral("My own server ").repeated(40).trimmed();
        // Any country of the table may be a dedicated-IP site's.
        QFont bold;
        bold.setPointSize(12);
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        QString widest;
        int widestWord = 0;
        for (const CountryCode &code : CountryCode::countryCodes()) {
            for (const QString &word : code.getName().split(' ')) {
                if (metrics.horizontalAdvance(word) > widestWord) {
                    widestWord = metrics.horizontalAdvance(word);
                    widest = code.getIso3Code();
                }
            }
        }
        // Pairs that country with a 500-character name, so the callout holds both a wide country
        // and a long name.
        QTest::newRow("the widest country name") << widest << QString(500, QLatin1Char('W'));
    }

    // A user's name for a dedicated-IP site may be as long as the user
    // likes: the window keeps the form's size on every page, after a restart
    // too; the name shows elided, whole in its tool tip.
    void keepsItsSizeWithALongSiteName()
    {
        QFETCH(QString, country);
        QFETCH(QString, name);
        // Where the map shows it, with its name in a callout.
        const HalvorixServerSite site = chooseSiteNamed(country, name);
        // Remembering geometry lets the second run restore whatever size the first run stored when
        // it closed.
        Settings().setRememberWindowGeometry(true);
        const QSize form(787, 602);
        // Extends the size and cut-text checks with checks on each visible city label. Its hint
        // must fit, its tip must read the name, and its text must carry an ellipsis.
        const auto check = [&](OrvalVPNMainWindow &window, const QString &where) {
            QTest::qWait(20);
            QVERIFY2(window.size() == form,
                     qPrintable(where + QStringLiteral(": %1 x %2").arg(window.width()).arg(window.height())));
            const QStringList cut = cutTexts(window);
            QVERIFY2(cut.isEmpty(), qPrintable(where + ": " + cut.join(", ")));
            // findChildren with a name returns every label called city on every page; the
            // visibility test keeps the one currently shown.
            for (const QLabel *city : window.findChildren<QLabel *>(QStringLiteral("city"))) {
                if (!city->isVisible())
                    continue;
                QVERIFY2(city->sizeHint().width() <= city->width(), qPrintable(where));
                QVERIFY2(tipReadsName(city->toolTip(), name), qPrintable(where + ": " + city->toolTip()));
                QVERIFY2(city->text().contains(QChar(0x2026)), qPrintable(where + ": " + city->text()));
            }
        };
        const QSharedPointer<ConnectionParameters> connection(
            new SiteConnectionParameters(site, HalvorixServerSite::UDP, QStringLiteral("AES-256-GCM")));
        // Each run builds new services on the same stored settings, so the second run tests a
        // window restored from the first run's saved state.
        for (const QString &run : {QStringLiteral("first run"), QStringLiteral("after a restart")}) {
            WindowWorld world;
            OrvalVPNMainWindow &window = *world.window;
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The stored default from chooseSiteNamed must be the site chosen at start.
            QCOMPARE(world.sites.chosenSite().getId(), site.getId());
            check(window, run + ", connect page");
            // Stops after a failed check so the later pages do not add messages on top of it.
            if (QTest::currentTestFailed())
                return;
            // Pictures are taken on the first run only. Spaces in the data tag become hyphens, so
            // "many words" gives "connect-long-name-many-words".
            if (run == QLatin1String("first run"))
                shoot(window, QStringLiteral("connect-long-name-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
            window.showServerListPage(site);
            check(window, run + ", server list");
            if (run == QLatin1String("first run"))
                shoot(window, QStringLiteral("list-long-name-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
            // Returns to the connect page before the start, so the loading page follows it as in a
            // real connection.
            window.showConnectPage();
            using P = VpnStartupProgress;
            world.frontends.onVpnStartupProgress(P(connection, P::INIT_CONNECTION, P::INITIAL));
            check(window, run + ", loading page");
            VpnConnectionState state(connection);
            state.updateState(QStringLiteral("CONNECTED"), QStringLiteral("SUCCESS"), QStringLiteral("10.8.0.6"),
                              QStringLiteral("255.255.255.253"));
            world.frontends.onUpdateState(state);
            check(window, run + ", status page");
            if (run == QLatin1String("first run"))
                shoot(window, QStringLiteral("status-long-name-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
            world.frontends.vpnTerminated(VpnTerminationReport(connection, false, false));
            check(window, run + ", after the connection");
            // Closing stores the window's geometry for the next run.
            window.close();
        }
    }

    void longNameToolTip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whole");
        // whole is true where the tip must hold the entire name and false where it must end with
        // an ellipsis.
        QTest::newRow("an address") << "https://dedicated-vpn.example.com/servers/zurich-1" << true;
        QTest::newRow("many words") << QStringLiteral("My own server ").repeated(12).trimmed() << true;
        QTest::newRow("5,000 characters") << QString(5000, QLatin1Char('W')) << false;
        // "Office Zurich " is 14 characters; 14 * 1429 = 20006, and trimming the last space leaves
        // 20005.
        QTest::newRow("20,000 characters in words")
            << QStringLiteral("Office Zurich ").repeated(1429).trimmed() << false;
    }

    // Where the mouse rests on an elided site name, its tool tip shows it
    // within the screen and a few lines high, however long the name: it reads
    // from the name's beginning, whole as far as the tip holds it.
    void longNameToolTip()
    {
        QFETCH(QString, name);
        QFETCH(bool, whole);
        // Only the stored settings matter here; the returned site is not needed.
        chooseSiteNamed(QStringLiteral("CHE"), name);
        WindowWorld world;
        OrvalVPNMainWindow &window = *world.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QLabel &city =
            *window.findChild<QWidget *>(QStringLiteral("connectWidget"))->findChild<QLabel *>(QStringLiteral("city"));

        // twm gives the window under the mouse the focus; a tool tip shows
        // in the active window.
        QTest::mouseMove(&city, city.rect().center());
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // A second move by one pixel gives the label a fresh mouse move once the window is active,
        // since the first move came before activation.
        QTest::mouseMove(&city, city.rect().center() + QPoint(1, 0));
        // Finds the visible tooltip among top-level widgets by the object name of Qt's tooltip
        // label, or returns null when none shows.
        const auto shownTip = [] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
                    return widget;
            }
            return static_cast<QWidget *>(nullptr);
        };
        // Waits up to 10 s, since the tip appears only after the hover delay.
        QTRY_VERIFY_WITH_TIMEOUT(shownTip(), 10000);
        QVERIFY(QTest::qWaitForWindowExposed(shownTip()));
        const QRect tip = shownTip()->geometry();
        const QRect screen = city.screen()->geometry();
        QVERIFY(
            !Screenshot::saveScreen(QStringLiteral("tip-long-name-%1").arg(QTest::currentDataTag()).replace(' ', '-'))
                 .isEmpty());
        // The tip must lie wholly on the screen and be at most a third of its height; on a 768 px
        // screen, that is 256 px.
        QVERIFY2(screen.contains(tip) && tip.height() <= screen.height() / 3,
                 qPrintable(QStringLiteral("tip at %1,%2 %3 x %4 on a screen of %5 x %6")
                                .arg(tip.x())
                                .arg(tip.y())
                                .arg(tip.width())
                                .arg(tip.height())
                                .arg(screen.width())
                                .arg(screen.height())));
        QVERIFY(tipReadsName(city.toolTip(), name));
        // An ellipsis ends the tip exactly in the rows where the name is too long to be held
        // whole.
        QCOMPARE(city.toolTip().endsWith(QChar(0x2026)), !whole);
    }

    // An end that holds the traffic: the status bar says so and why, the
    // status page with it; the window keeps its size whatever the cause, and
    // a long one (the engine's own words) widens the page no more than a
    // short one: it wraps.
    void heldEnd()
    {
        WindowWorld world;
        OrvalVPNMainWindow &window = *world.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A start, a connected state and an end come first, so the held phase follows a real
        // connection.
        world.frontends.onVpnStartupProgress(
            VpnStartupProgress(parameters(), VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::INITIAL));
        VpnConnectionState state(parameters());
        state.updateState(QStringLiteral("CONNECTED"), QStringLiteral("SUCCESS"), QStringLiteral("10.8.0.6"),
                          QStringLiteral("192.0.2.1"));
        world.frontends.onUpdateState(state);
        world.frontends.vpnTerminated(VpnTerminationReport(parameters(), false, false));
        // The page stack's width is compared between the short and the long cause.
        const QWidget &page = *window.findChild<QWidget *>(QStringLiteral("stackedWidget"));
        const QLabel &phaseLine = *window.statusBar()->findChild<QLabel *>(QStringLiteral("phaseLine"));
        const QString longWords =
            QStringLiteral("Cannot open TUN/TAP dev /dev/net/tun: No such file or directory (errno=2); the engine gave "
                           "up after 5 tries on every device it was allowed");
        int shortCauseWidth = 0;
        // Two passes: an empty string stands for a default cause, then the engine's fatal cause
        // with long text.
        for (const QString &fatal : {QString(), longWords}) {
            const ConnectionFailure cause =
                fatal.isEmpty() ? ConnectionFailure()
                                : ConnectionFailure(QLatin1String(ConnectionFailure::ENGINE_FATAL), QString(), fatal);
            world.frontends.onConnectionPhase(
                ConnectionPhase(ConnectionPhase::Stage::Held, ConnectionPhase::Reason::Unasked, cause, true, 1));
            QTest::qWait(20);
            QCOMPARE(window.size(), QSize(787, 602));
            QVERIFY(phaseLine.isVisible());
            // Both causes must produce a status line beginning with the same text.
            QVERIFY(phaseLine.text().startsWith(QStringLiteral("Disconnected: the VPN engine stopped")));
            // The status bar keeps its one line.
            QCOMPARE(window.statusBar()->height(), window.statusBar()->sizeHint().height());
            const QString name = fatal.isEmpty() ? QStringLiteral("held") : QStringLiteral("held-long-cause");
            shoot(window, name);
            QVERIFY(!Screenshot::saveScreen(name + QStringLiteral("-screen")).isEmpty());
            // The width recorded on the first pass is the one the long cause must match.
            if (fatal.isEmpty())
                shortCauseWidth = page.width();
        }
        QCOMPARE(page.width(), shortCauseWidth);
    }

    void closeThroughTheWindowManager_data()
    {
        QTest::addColumn<bool>("closeToTray");
        QTest::addColumn<int>("exits");
        // Without close-to-tray, the close emits exitApplication once; with it, no exit is
        // emitted.
        QTest::newRow("close quits") << false << 1;
        QTest::newRow("close to the tray") << true << 0;
    }

    void closeThroughTheWindowManager()
    {
        QFETCH(bool, closeToTray);
        QFETCH(int, exits);
        Settings settings;
        settings.setCloseToTray(closeToTray);
        // Remembering geometry makes the close store "window-geometry", which is checked at the
        // end.
        settings.setRememberWindowGeometry(true);
        WindowWorld world;
        QVERIFY(QTest::qWaitForWindowExposed(world.window.data()));
        // Both spies are attached after the window is exposed, so only the close counts.
        QSignalSpy detach(world.window.data(), &OrvalVPNMainWindow::detachFrontend);
        QSignalSpy exit(world.window.data(), &OrvalVPNMainWindow::exitApplication);

        // twm's f.delete (bound to Alt+F4 in the test's twmrc) asks the window to close.
        const QString id = QString::number(world.window->winId());
        // Moves the pointer inside the window so twm gives it the focus and the key press reaches
        // it.
        QVERIFY(xdotool({"mousemove", "--window", id, "100", "100"}));
        QVERIFY(xdotool({"key", "alt+F4"}));
        // Both rows must detach the frontend within 5 s.
        QTRY_COMPARE_WITH_TIMEOUT(detach.size(), 1, 5000);
        QCOMPARE(exit.size(), exits);
        // In both rows the window is still visible afterwards, and the geometry has been stored.
        QVERIFY(world.window->isVisible());
        QVERIFY(Settings().contains(QStringLiteral("window-geometry")));
    }

    void minimise_data()
    {
        QTest::addColumn<bool>("toTray");
        QTest::newRow("minimise to the tray") << true;
        QTest::newRow("plain minimise") << false;
    }

    void minimise()
    {
        QFETCH(bool, toTray);
        Settings().setMinimizeToTray(toTray);
        WindowWorld world;
        QVERIFY(QTest::qWaitForWindowExposed(world.window.data()));
        QSignalSpy detach(world.window.data(), &OrvalVPNMainWindow::detachFrontend);
        // --sync makes xdotool wait until the window is actually minimised before returning.
        QVERIFY(xdotool({"windowminimize", "--sync", QString::number(world.window->winId())}));
        // Either outcome ends the wait: a plain minimise leaves the window minimised, and a
        // minimise to the tray detaches it.
        QTRY_VERIFY_WITH_TIMEOUT(world.window->isMinimized() || detach.size() > 0, 5000);
        // Waits 200 ms more so a late detach is still counted before the comparison.
        QTest::qWait(200);
        QCOMPARE(detach.size(), toTray ? 1 : 0);
    }

    // With minimise-on-connect, remembered credentials and automatic login a
    // start alone, live or replayed by the dispatcher to a window made during
    // it, leaves the window up on the loading page: it goes to the tray once
    // connected (hiddenToTheTrayOnceConnected), and a start that fails leaves
    // it where its notice shows. The start at launch is made before the
    // event loop ever ran.
    void minimiseOnConnect_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("detaches");
        QTest::newRow("replayed to a new window") << "before the window" << false;
        QTest::newRow("launch start, before the event loop") << "before the loop" << false;
        QTest::newRow("live start") << "after the loop" << false;
    }

    void minimiseOnConnect()
    {
        QFETCH(QString, when);
        QFETCH(bool, detaches);
        Settings settings;
        settings.setMinimizeOnConnect(true);
        settings.setAutoLoginOnConnect(true);
        // Builds the first startup step for the shared parameters, fresh each time it is called.
        const auto start = [] {
            return VpnStartupProgress(parameters(), VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::INITIAL);
        };
        VpnFrontendDispatcher dispatcher;
        // In this row the dispatcher sees the start before any window exists, and replays it when
        // the window is added.
        if (when == "before the window")
            dispatcher.onVpnStartupProgress(start());
        WindowWorld world;
        QSignalSpy detach(world.window.data(), &OrvalVPNMainWindow::detachFrontend);
        // The test owns the window; the dispatcher only borrows it.
        dispatcher.add(QSharedPointer<VpnFrontend>(world.window.data(), [](VpnFrontend *) {}));
        // Runs the event loop once so the start arrives as a live event. The "before the loop" row
        // skips this and sends the start with no events processed since the window was made.
        if (when == "after the loop")
            QTest::qWait(1);
        if (when != "before the window")
            dispatcher.onVpnStartupProgress(start());
        // The world is destroyed before the dispatcher, in reverse order of declaration, so the
        // borrowed pointer is dropped here while the window still exists.
        dispatcher.removeAll();
        QCOMPARE(detach.size(), detaches ? 1 : 0);
        QVERIFY(world.window->isVisible());
        // The window must remain on the loading page in every row.
        QCOMPARE(
            world.window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentWidget()->objectName(),
            QStringLiteral("loadingWidget"));
    }
};

// QTEST_MAIN makes main() create the application object and run each private slot of the class,
// with the data functions feeding rows to their tests.
QTEST_MAIN(TestMainWindowXvfb)
#include "tst_mainwindowxvfb.moc"
