// The status page of a running connection: addresses, pin, counters and time.
#include "SiteConnectionParameters.h"
#include "StealthConnections.h"
#include "catalogue/ConnectionSessionModel.h"
#include "catalogue/ServerSiteModel.h"
#include "core/ByteCount.h"
#include "core/VpnConnectionState.h"
#include "core/VpnStartupProgress.h"
#include "gui/ApplicationTranslation.h"
#include "gui/OrvalVPNLoadingWidget.h"
#include "gui/OrvalVPNStatusWidget.h"
#include "prefs/Settings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTimer>
#include <QTranslator>

namespace {
// The site each test connects to; init() forgets its pinned address before each row, so a pin
// stored in Settings by one test cannot reach the next.
const QString SITE_ID = QStringLiteral("SE-Stockholm");
// Set as the page's address-check link; publicIp checks that only the "Verified" link points here.
const QString UPDATE_SERVER = QStringLiteral("https://www.orvalvpn.example/whats-my-ip.php");
// The pin box's tool tip whenever the engine is not CONNECTED, as in the reconnecting rows of
// remoteIp.
const QString NOT_CONNECTED = QStringLiteral("IP address pinning is available when VPN is connected.");

// How the Stockholm site is reached; PINNED builds the same parameters as RANDOM, and differs only
// by what remoteIp stores in Settings first.
enum SiteKind { RANDOM, PINNED, DEDICATED };

QSharedPointer<ConnectionParameters> parameters(SiteKind kind = RANDOM, const QString &cipher = "AES-256-GCM",
                                                const QString &auth = "SHA512")
{
    const QHostAddress dedicated = kind == DEDICATED ? QHostAddress(QStringLiteral("198.51.100.9")) : QHostAddress();
    return QSharedPointer<ConnectionParameters>(new SiteConnectionParameters(
        SiteConnectionParameters::makeSite(QStringLiteral("SE"), QStringLiteral("Stockholm"), false, dedicated),
        HalvorixServerSite::UDP, cipher, auth));
}

QSharedPointer<VpnConnectionState> state(const QString &name, const QString &remoteIp = QString())
{
    QSharedPointer<VpnConnectionState> result(new VpnConnectionState(parameters()));
    result->updateState(name, QString(), QStringLiteral("10.8.0.2"), remoteIp);
    return result;
}

// The dispatcher feeds the session the start; the window then has the page show it.
void start(OrvalVPNStatusWidget &page, ConnectionSessionModel &session,
           const QSharedPointer<ConnectionParameters> &started = parameters())
{
    // The session hears the start before the page is given it. initialize() then resets the page
    // to this attempt, which is why a later start() clears the failure line and sets the counters
    // back to "n/a".
    session.onVpnStartupProgress(
        VpnStartupProgress(started, VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::INITIAL));
    page.setSession(session);
    page.initialize();
}

// The page hears that the connection has been up for the milliseconds.
void connectedFor(OrvalVPNStatusWidget &page, VpnConnectionState &connection, qint64 milliseconds)
{
    // Connected since now minus the milliseconds, with no earlier time; e.g. 5000 sets the start
    // five seconds back, which the page shows as 00:00:05.
    connection.updateConnectionTimes(1, QDateTime::currentDateTime(), 0,
                                     QDateTime::currentDateTime().addMSecs(-milliseconds));
    page.onUpdateState(connection);
}

// A status page shown in the window, connected for five seconds.
OrvalVPNStatusWidget &connectedPage(QWidget &window, ConnectionSessionModel &session,
                                    const QSharedPointer<VpnConnectionState> &connection)
{
    // Parented to the window, which owns and deletes it. A failed exposure only warns, since
    // QVERIFY cannot be used in a function that returns a reference.
    auto *page = new OrvalVPNStatusWidget(&window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("status page window not exposed");
    start(*page, session);
    connectedFor(*page, *connection, 5000);
    return *page;
}

// Finds a child by object name and dereferences it; a wrong name crashes the run instead of
// failing a check, so names must match the page's form.
template<typename T = QLabel>
T &child(QWidget &page, const char *name)
{
    return *page.findChild<T *>(QLatin1String(name));
}

// The page's one-second clock for the connection time, found by object name.
QTimer &connectionTimer(OrvalVPNStatusWidget &page)
{
    return *page.findChild<QTimer *>(QStringLiteral("connectionTimer"));
}

// Counts the events of one type that the widgets get.
class EventCounter : public QObject
{
public:
    // One filter object on every widget given, all counting the same type, so the count is the
    // total over the widgets.
    EventCounter(QEvent::Type type, const QList<QWidget *> &widgets)
        : m_type(type)
    {
        for (QWidget *widget : widgets)
            widget->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Returning false lets every event through, so counting leaves the layout it watches
        // unchanged.
        count += event->type() == m_type ? 1 : 0;
        return false;
    }

private:
    QEvent::Type m_type;
};
} // namespace

// Most tests build their own page and start it on the shared session; the helpers above feed it
// connection states and byte counts directly.
class TestStatusWidget : public QObject
{
    Q_OBJECT

    QTranslator m_translator;
    // The run's session, which outlives the pages.
    ConnectionSessionModel m_session;

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(vpnbackend);
        // The page's texts go through this translator; the run stops here if it cannot be
        // installed.
        QVERIFY(ApplicationTranslation::install(m_translator));
    }

    // QTest runs init() before every test function and every data row, so each row starts with
    // Stockholm unpinned.
    void init() { Settings().forgetPinnedIP(SITE_ID); }

    // Only the lower-case "none" raises the warning sign, as the "None" row shows; an empty auth
    // is shown as "n/a".
    void initializeShowsTheAttempt_data()
    {
        QTest::addColumn<QString>("cipher");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("auth");
        QTest::addColumn<QString>("hmac");
        QTest::newRow("a cipher") << "AES-256-GCM" << false << "SHA512"
                                  << "SHA512";
        QTest::newRow("none") << "none" << true << "SHA512"
                              << "SHA512";
        QTest::newRow("None is another name") << "None" << false << "SHA512"
                                              << "SHA512";
        QTest::newRow("markup stays text") << "<b>AES</b>" << false << "SHA512"
                                           << "SHA512";
        // A cipher that authenticates itself: no HMAC, said as for the other unknowns.
        QTest::newRow("no HMAC") << "AES-256-GCM" << false << ""
                                 << "n/a";
    }

    void initializeShowsTheAttempt()
    {
        QFETCH(QString, cipher);
        QFETCH(bool, warning);
        QFETCH(QString, auth);
        QFETCH(QString, hmac);
        OrvalVPNStatusWidget page;
        page.show();
        start(page, m_session, parameters(RANDOM, cipher, auth));
        // The site was made with the code "SE"; the page shows the country's name.
        QCOMPARE(child(page, "country").text(), QStringLiteral("Sweden"));
        QCOMPARE(child(page, "city").text(), QStringLiteral("Stockholm"));
        QCOMPARE(child(page, "protocol").text(), QStringLiteral("UDP"));
        QCOMPARE(child(page, "cipher").text(), cipher);
        QCOMPARE(child(page, "cipher").textFormat(), Qt::PlainText);
        // isVisible() is true only when the page itself is shown, which is why the page is shown
        // before start().
        QCOMPARE(child(page, "cipherWarningSign").isVisible(), warning);
        QCOMPARE(child(page, "hmac").text(), hmac);
        QCOMPARE(child(page, "pfsAndTlsVersion").text(), QStringLiteral("n/a / n/a"));
        // Every value the engine reports reads "n/a" until it arrives.
        const char *notAvailable[] = {"status", "localIp", "remoteIp", "publicIp", "sent", "received", "connectedFor"};
        for (const char *name : notAvailable)
            QCOMPARE(child(page, name).text(), QStringLiteral("n/a"));
        QVERIFY(!child(page, "stealthLabel").isVisible());
        // The clock starts only with a CONNECTED state, not with the start.
        QVERIFY(!connectionTimer(page).isActive());
    }

    // The rows come from StealthConnections; each gives the parameters and whether the connection
    // is stealth.
    void stealthLineShowsTheConnection_data() { StealthConnections::addRows(); }

    // "Stealth Connection" on this page and on the loading page before it:
    // for a stealth site, however it is reached, and for a stealth cipher.
    void stealthLineShowsTheConnection()
    {
        QFETCH(QSharedPointer<ConnectionParameters>, parameters);
        QFETCH(bool, stealth);
        // The loading page is fed the same attempt as the status page, so a row holds for the two
        // of them.
        OrvalVPNLoadingWidget loading;
        loading.show();
        loading.updateProgress(
            VpnStartupProgress(parameters, VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::INITIAL));
        OrvalVPNStatusWidget status;
        status.show();
        start(status, m_session, parameters);
        // Label and icon are shown or hidden together on each page.
        for (QWidget *page : {static_cast<QWidget *>(&loading), static_cast<QWidget *>(&status)}) {
            QCOMPARE(child(*page, "stealthLabel").isVisible(), stealth);
            QCOMPARE(child(*page, "stealthIcon").isVisible(), stealth);
        }
    }

    void dataCipherInUse_data()
    {
        QTest::addColumn<QString>("inUse");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<bool>("toolTip");
        // Until the engine names a cipher the page shows the one chosen, with no tool tip.
        QTest::newRow("not told yet: the choice") << ""
                                                  << "AES-256-GCM" << false << false;
        QTest::newRow("the choice") << "AES-256-GCM"
                                    << "AES-256-GCM" << false << false;
        // The choice goes into the tool tip only when the engine names a cipher other than it;
        // "none" also raises the warning.
        QTest::newRow("another, negotiated") << "CHACHA20-POLY1305"
                                             << "CHACHA20-POLY1305" << false << true;
        QTest::newRow("no encryption") << "none"
                                       << "none" << true << true;
    }

    // The server may negotiate another cipher than the one chosen: the page
    // shows the one the engine says is in use, the choice in its tool tip.
    void dataCipherInUse()
    {
        QFETCH(QString, inUse);
        QFETCH(QString, shown);
        QFETCH(bool, warning);
        QFETCH(bool, toolTip);
        OrvalVPNStatusWidget page;
        page.show();
        start(page, m_session, parameters(RANDOM, "AES-256-GCM"));
        auto connection = state(QStringLiteral("CONNECTED"));
        // The engine's report of the data cipher, empty for the first row.
        connection->dataCipherChanged(inUse);
        page.onUpdateState(*connection);
        QCOMPARE(child(page, "cipher").text(), shown);
        QCOMPARE(child(page, "cipherWarningSign").isVisible(), warning);
        QCOMPARE(child(page, "cipher").toolTip().contains("AES-256-GCM"), toolTip);
    }

    void tlsCipher_data()
    {
        QTest::addColumn<bool>("pfs");
        QTest::addColumn<QString>("cipherInfo");
        QTest::addColumn<QString>("tlsVersion");
        QTest::addColumn<QString>("text");
        // The label reads "PFS / TLS" as Yes or No and the version; a missing version reads "n/a".
        QTest::newRow("perfect forward secrecy") << true << "TLS_AES_256_GCM_SHA384"
                                                 << "TLSv1.3"
                                                 << "Yes / TLSv1.3";
        QTest::newRow("no forward secrecy") << false << "AES256-SHA"
                                            << "TLSv1.2"
                                            << "No / TLSv1.2";
        // With no cipher info the PFS half reads "n/a", not "No", even though pfs is false.
        QTest::newRow("nothing known yet") << false << ""
                                           << ""
                                           << "n/a / n/a";
        QTest::newRow("cipher known, TLS version not yet") << false << "AES256-SHA"
                                                           << ""
                                                           << "No / n/a";
        QTest::newRow("forward secrecy, TLS version not yet") << true << "TLS_AES_256_GCM_SHA384"
                                                              << ""
                                                              << "Yes / n/a";
        QTest::newRow("engine text with markup") << false << "<img src=x>"
                                                 << "TLSv1.2"
                                                 << "No / TLSv1.2";
    }

    // The cipher details go to the tool tip as plain text, never as markup.
    void tlsCipher()
    {
        QFETCH(bool, pfs);
        QFETCH(QString, cipherInfo);
        QFETCH(QString, tlsVersion);
        QFETCH(QString, text);
        OrvalVPNStatusWidget page;
        // The page is not shown here: these texts and tool tips are checked without it.
        start(page, m_session);
        auto connection = state(QStringLiteral("CONNECTED"));
        connection->tlsCipherChanged(pfs, tlsVersion, cipherInfo);
        page.onUpdateState(*connection);
        QLabel &label = child(page, "pfsAndTlsVersion");
        QCOMPARE(label.text(), text);
        QCOMPARE(label.textFormat(), Qt::PlainText);
        // The tool tip is parsed as rich text; its plain text must equal the engine's text
        // exactly, so "<img src=x>" comes back as those characters and not as an image.
        QTextDocument shown;
        shown.setHtml(label.toolTip());
        QCOMPARE(shown.toPlainText(), cipherInfo);
    }

    void publicIp_data()
    {
        QTest::addColumn<int>("detection");
        QTest::addColumn<int>("cycle");
        QTest::addColumn<QString>("address");
        // What the user reads.
        QTest::addColumn<QString>("text");
        using S = VpnConnectionState;
        // While querying, the dots follow the cycle: 1 gives one, 3 gives three, 4 and -1 give
        // none, 5 gives one again.
        QTest::newRow("nothing detected") << int(S::NOTHING_DETECTED) << 0 << ""
                                          << "n/a";
        QTest::newRow("detecting, cycle -1") << int(S::QUERYING) << -1 << ""
                                             << "Detecting";
        QTest::newRow("detecting, cycle 0") << int(S::QUERYING) << 0 << ""
                                            << "Detecting";
        QTest::newRow("detecting, cycle 1") << int(S::QUERYING) << 1 << ""
                                            << "Detecting.";
        QTest::newRow("detecting, cycle 3") << int(S::QUERYING) << 3 << ""
                                            << "Detecting...";
        QTest::newRow("detecting, cycle 4") << int(S::QUERYING) << 4 << ""
                                            << "Detecting";
        QTest::newRow("detecting, cycle 5") << int(S::QUERYING) << 5 << ""
                                            << "Detecting.";
        QTest::newRow("found another address") << int(S::FOUND) << 0 << "203.0.113.50"
                                               << "203.0.113.50";
        QTest::newRow("found the server's address: verified") << int(S::FOUND) << 0 << "192.0.2.1"
                                                              << "Verified";
        QTest::newRow("failed") << int(S::DETECTION_FAILED) << 2 << ""
                                << "Detection Failed.";
        // 9 is a value outside the named states; the page falls back to "n/a".
        QTest::newRow("unknown state") << 9 << 0 << ""
                                       << "n/a";
    }

    void publicIp()
    {
        QFETCH(int, detection);
        QFETCH(int, cycle);
        QFETCH(QString, address);
        QFETCH(QString, text);
        OrvalVPNStatusWidget page;
        page.setUpdateServer(UPDATE_SERVER);
        start(page, m_session);
        auto connection = state(QStringLiteral("CONNECTED"), QStringLiteral("192.0.2.1"));
        connection->updatedDetectedPublicIp(VpnConnectionState::PublicIpDetectionState(detection),
                                            QHostAddress(address), cycle);
        page.onUpdateState(*connection);
        QTextDocument shown;
        // The label may hold a link, so it is parsed and compared as plain text.
        shown.setHtml(child(page, "publicIp").text());
        QCOMPARE(shown.toPlainText(), text);
        // Only "Verified" is a link, to the address check page, in the
        // colour of the page's other values.
        const QTextCharFormat format = shown.begin().begin().fragment().charFormat();
        QCOMPARE(format.anchorHref(), text == QLatin1String("Verified") ? UPDATE_SERVER : QString());
        // The colour is only compared when the text is a link, i.e. in the "Verified" row.
        if (format.isAnchor())
            QCOMPARE(format.foreground().color(), child(page, "localIp").palette().color(QPalette::WindowText));
    }

    void remoteIp_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("engineState");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<bool>("pinVisible");
        QTest::addColumn<bool>("pinChecked");
        QTest::addColumn<bool>("pinEnabled");
        QTest::addColumn<QString>("pinToolTip");
        const QString pinnedTip = QStringLiteral("VPN is using the pinned IP address 192.0.2.7.");
        const QString randomTip = QStringLiteral("VPN is using a random IP address.");
        const QString dedicatedTip = QStringLiteral("VPN is using a dedicated IP address.");
        const QString unpin = QStringLiteral("Disable pinned IP address.");
        // A pinned site shows the stored address when the engine gives none, and the engine's
        // remote address when it does.
        QTest::newRow("pinned, no remote, connected") << int(PINNED) << ""
                                                      << "CONNECTED"
                                                      << "192.0.2.7"
                                                      << "Pinned IP" << pinnedTip << true << true << true << unpin;
        QTest::newRow("pinned, other remote, connected") << int(PINNED) << "192.0.2.1"
                                                         << "CONNECTED"
                                                         << "192.0.2.1"
                                                         << "Pinned IP" << pinnedTip << true << true << true << unpin;
        QTest::newRow("pinned, reconnecting") << int(PINNED) << "192.0.2.1"
                                              << "RECONNECTING"
                                              << "192.0.2.1"
                                              << "Pinned IP" << pinnedTip << true << true << false << NOT_CONNECTED;
        QTest::newRow("random, remote, connected")
            << int(RANDOM) << "192.0.2.1"
            << "CONNECTED"
            << "192.0.2.1"
            << "Remote IP" << randomTip << true << false << true << "Pin VPN to IP address 192.0.2.1";
        // Nothing to pin: the box is off rather than storing an empty address.
        QTest::newRow("random, no remote, connected")
            << int(RANDOM) << ""
            << "CONNECTED"
            << "n/a"
            << "Remote IP" << randomTip << true << false << false << "Pin VPN to IP address n/a";
        // An address on this computer is a local transport's, never the server's.
        QTest::newRow("random, loopback remote, connected")
            << int(RANDOM) << "127.0.0.1"
            << "CONNECTED"
            << "127.0.0.1"
            << "Remote IP" << randomTip << true << false << false << "Pin VPN to IP address 127.0.0.1";
        QTest::newRow("random, remote, reconnecting")
            << int(RANDOM) << "192.0.2.1"
            << "RECONNECTING"
            << "192.0.2.1"
            << "Remote IP" << randomTip << true << false << false << NOT_CONNECTED;
        // A dedicated site shows its own address and hides the pin box; its empty pin tool tip is
        // never compared.
        QTest::newRow("dedicated, no remote, connected")
            << int(DEDICATED) << ""
            << "CONNECTED"
            << "198.51.100.9"
            << "Dedicated IP" << dedicatedTip << false << false << true << "";
        QTest::newRow("dedicated, remote, reconnecting")
            << int(DEDICATED) << "198.51.100.9"
            << "RECONNECTING"
            << "198.51.100.9"
            << "Dedicated IP" << dedicatedTip << false << false << false << NOT_CONNECTED;
    }

    void remoteIp()
    {
        QFETCH(int, kind);
        QFETCH(QString, remote);
        QFETCH(QString, engineState);
        QFETCH(QString, shown);
        QFETCH(QString, label);
        QFETCH(QString, toolTip);
        QFETCH(bool, pinVisible);
        QFETCH(bool, pinChecked);
        QFETCH(bool, pinEnabled);
        QFETCH(QString, pinToolTip);
        // The pin exists only in Settings; it is written before start() so the page finds it when
        // it fills itself.
        if (kind == PINNED) {
            Settings settings;
            settings.setPinnedIP(SITE_ID, QHostAddress(QStringLiteral("192.0.2.7")));
            settings.setHasPinnedIP(SITE_ID, true);
        }
        OrvalVPNStatusWidget page;
        page.show();
        start(page, m_session, parameters(SiteKind(kind)));
        // The state's own parameters are RANDOM; the site kind the page shows comes from start().
        page.onUpdateState(*state(engineState, remote));
        QCOMPARE(child(page, "remoteIp").text(), shown);
        QCOMPARE(child(page, "remoteIpLabel").text(), label);
        QCOMPARE(child(page, "remoteIpLabel").toolTip(), toolTip);
        QCOMPARE(child(page, "remoteIp").toolTip(), toolTip);
        auto &pin = child<QCheckBox>(page, "pinServerIP");
        QCOMPARE(pin.isVisible(), pinVisible);
        QCOMPARE(pin.isChecked(), pinChecked);
        QCOMPARE(pin.isEnabled(), pinEnabled);
        // A hidden box's tool tip is not compared; a shown one is parsed as rich text.
        if (pinVisible) {
            QTextDocument tip;
            tip.setHtml(pin.toolTip());
            QCOMPARE(tip.toPlainText(), pinToolTip);
        }
        // The clock runs only in CONNECTED; RECONNECTING leaves it stopped.
        QCOMPARE(connectionTimer(page).isActive(), engineState == QLatin1String("CONNECTED"));
    }

    void pinAndUnpin()
    {
        // A model built from two sources that return empty lists, so this test needs no catalogue.
        ServerSiteModel sites({[] { return QList<HalvorixServerSite>(); }, [] { return QList<StealthProxy>(); }});
        OrvalVPNStatusWidget page;
        page.setServerSiteModel(sites);
        page.show();
        start(page, m_session);
        page.onUpdateState(*state(QStringLiteral("CONNECTED"), QStringLiteral("192.0.2.1")));
        auto &pin = child<QCheckBox>(page, "pinServerIP");
        // The first click pins the remote address the engine reported, 192.0.2.1.
        QTest::mouseClick(&pin, Qt::LeftButton);
        {
            // A fresh Settings reads what the click stored; the block ends it before the second
            // click.
            Settings settings;
            QVERIFY(settings.hasPinnedIP(SITE_ID));
            QCOMPARE(settings.getPinnedIP(SITE_ID), QHostAddress(QStringLiteral("192.0.2.1")));
        }
        QCOMPARE(child(page, "remoteIpLabel").text(), QStringLiteral("Pinned IP"));
        QVERIFY(pin.isChecked());
        // Unpinning keeps the stored address and shows the random case again.
        QTest::mouseClick(&pin, Qt::LeftButton);
        Settings settings;
        QVERIFY(!settings.hasPinnedIP(SITE_ID));
        // The address is still stored, only the pin is off.
        QCOMPARE(settings.getPinnedIP(SITE_ID), QHostAddress(QStringLiteral("192.0.2.1")));
        QCOMPARE(child(page, "remoteIpLabel").text(), QStringLiteral("Remote IP"));
        QVERIFY(!pin.isChecked());
    }

    void counters_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        // Under 1024 bytes counts are whole bytes; from 1024 they are KiB with three decimals,
        // e.g. 1536 / 1024 = 1.500.
        QTest::newRow("1023") << quint64(1023) << "1023 B";
        QTest::newRow("1024") << quint64(1024) << "1.000 KiB";
        QTest::newRow("1536") << quint64(1536) << "1.500 KiB";
        // 3 * 1024 * 1024 = 3145728 bytes, shown in the next unit as 3.000 MiB.
        QTest::newRow("3 MiB") << quint64(3 * 1024 * 1024) << "3.000 MiB";
    }

    void counters()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        OrvalVPNStatusWidget page;
        page.show();
        start(page, m_session);
        // The first count is shown as received and the second as sent, as the checks below show.
        page.onUpdateByteCount(ByteCount(bytes, 7));
        QCOMPARE(child(page, "received").text(), text);
        QCOMPARE(child(page, "sent").text(), QStringLiteral("7 B"));
        // The same count as sent, with nothing received.
        page.onUpdateByteCount(ByteCount(0, bytes));
        QCOMPARE(child(page, "sent").text(), text);
    }

    void connectionTime_data()
    {
        QTest::addColumn<qint64>("before");
        QTest::addColumn<qint64>("connectedFor");
        QTest::addColumn<QString>("text");
        // 3725000 ms is 1 h 2 min 5 s; the clock shows hours, minutes and seconds in two digits
        // each.
        QTest::newRow("connected for an hour and more") << qint64(0) << qint64(3725000) << "01:02:05";
        // 60000 ms before plus 5000 ms now is 65 s, 00:01:05.
        QTest::newRow("earlier periods add up") << qint64(60000) << qint64(5000) << "00:01:05";
        // 360000000 ms is 100 h, shown as 100:00:00. -1 marks a row with no current period: the
        // engine is reconnecting and the start time is null.
        QTest::newRow("hours do not wrap") << qint64(360000000) << qint64(-1) << "100:00:00";
    }

    void connectionTime()
    {
        QFETCH(qint64, before);
        QFETCH(qint64, connectedFor);
        QFETCH(QString, text);
        OrvalVPNStatusWidget page;
        page.show();
        start(page, m_session);
        auto connection = state(connectedFor < 0 ? QStringLiteral("RECONNECTING") : QStringLiteral("CONNECTED"));
        // A negative row gets an invalid start time, so only the earlier time counts.
        const QDateTime connectedAt =
            connectedFor < 0 ? QDateTime() : QDateTime::currentDateTime().addMSecs(-connectedFor);
        connection->updateConnectionTimes(1, QDateTime::currentDateTime(), before, connectedAt);
        page.onUpdateState(*connection);
        QCOMPARE(child(page, "connectedFor").text(), text);
        // The total is compared in milliseconds: within less than 1000 of the earlier time plus
        // the current period (0 for a negative row), which covers the time the test takes.
        QVERIFY(qAbs(page.getConnectionSeconds() - before - qMax(connectedFor, qint64(0))) < 1000);
    }

    // What changes every second is not set while no one can see the page (each
    // new text lays the window out again); the page shows the latest on show.
    void unseenPageCatchesUpOnShow_data()
    {
        QTest::addColumn<QString>("unseen");
        QTest::newRow("page hidden") << "hidden";
        QTest::newRow("window minimised") << "minimised";
    }

    void unseenPageCatchesUpOnShow()
    {
        QFETCH(QString, unseen);
        QWidget window;
        auto connection = state(QStringLiteral("CONNECTED"));
        // Connected for five seconds in a shown window.
        OrvalVPNStatusWidget *page = &connectedPage(window, m_session, connection);
        page->onUpdateByteCount(ByteCount(1024, 7));
        // Runs the clock's tick by hand instead of waiting a second.
        page->refreshConnectionTime();
        QCOMPARE(child(*page, "connectedFor").text(), QStringLiteral("00:00:05"));

        if (unseen == "hidden")
            page->hide();
        else
            window.setWindowState(Qt::WindowMinimized);
        // Minimising is carried out by the window system later, so the test waits for it; hiding
        // takes effect at once.
        QTRY_VERIFY(unseen == "hidden" || window.isMinimized());
        // 65 s and 3 MiB arrive while no one can see the page; the texts keep their old values.
        connectedFor(*page, *connection, 65000);
        page->refreshConnectionTime();
        page->onUpdateByteCount(ByteCount(3 * 1024 * 1024, 1536));
        QCOMPARE(child(*page, "connectedFor").text(), QStringLiteral("00:00:05"));
        QCOMPARE(child(*page, "received").text(), QStringLiteral("1.000 KiB"));

        if (unseen == "hidden")
            page->show();
        else
            window.setWindowState(Qt::WindowNoState);
        // The catch-up happens once the page is seen again, so the clock is polled; the counts
        // come with it.
        QTRY_COMPARE(child(*page, "connectedFor").text(), QStringLiteral("00:01:05"));
        QCOMPARE(child(*page, "received").text(), QStringLiteral("3.000 MiB"));
        QCOMPARE(child(*page, "sent").text(), QStringLiteral("1.500 KiB"));
    }

    void countsShowWithTheClock_data()
    {
        QTest::addColumn<QString>("engineState");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("connected: with the next tick") << "CONNECTED" << false;
        QTest::newRow("reconnecting: at once") << "RECONNECTING" << true;
    }

    // While connected the clock and the counts change together, once a
    // second: each change lays the window out and repaints the map under the
    // page, so the counts wait for the clock's tick rather than take a
    // second turn of their own. Without a ticking clock they show at once.
    void countsShowWithTheClock()
    {
        QFETCH(QString, engineState);
        QFETCH(bool, atOnce);
        OrvalVPNStatusWidget page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        start(page, m_session);
        // start() set the counts to "n/a"; the byte count below arrives after the state.
        page.onUpdateState(*state(engineState));
        page.onUpdateByteCount(ByteCount(1536, 1024));
        // In CONNECTED the counts stay "n/a" until the next tick; in RECONNECTING the clock is
        // stopped, so they show at once.
        QCOMPARE(child(page, "received").text(), atOnce ? QStringLiteral("1.500 KiB") : QStringLiteral("n/a"));
        QCOMPARE(child(page, "sent").text(), atOnce ? QStringLiteral("1.000 KiB") : QStringLiteral("n/a"));
        // The tick shows the held counts in both rows.
        page.refreshConnectionTime();
        QCOMPARE(child(page, "received").text(), QStringLiteral("1.500 KiB"));
        QCOMPARE(child(page, "sent").text(), QStringLiteral("1.000 KiB"));
    }

    // Each second the counts and the clock change, nearly always into digits
    // of the same width: then nothing is laid out again (which would go up
    // to the window, whose pages and map all take part), only the labels
    // repaint. A text that needs more room still gets it.
    void secondsOfTheSameWidthLayNothingOut()
    {
        QWidget window;
        auto connection = state(QStringLiteral("CONNECTED"));
        OrvalVPNStatusWidget *page = &connectedPage(window, m_session, connection);
        // 1280 / 1024 = 1.250 KiB, as wide as 1.500 KiB in a font with digits of one width.
        page->onUpdateByteCount(ByteCount(1280, 1280));
        page->refreshConnectionTime();
        // Two passes let the layouts requested by the first texts finish before counting starts.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QLabel &received = child(*page, "received");
        QCOMPARE(received.text(), QStringLiteral("1.250 KiB"));
        const QFontMetrics metrics(received.font());
        // The test relies on digits of one width and fails with this message on a font without
        // them.
        QVERIFY2(metrics.horizontalAdvance("1.250 KiB") == metrics.horizontalAdvance("1.500 KiB"),
                 "the font's digits are not of one width");

        // Counts layout requests on the window and the page from here on.
        EventCounter layouts(QEvent::LayoutRequest, {&window, page});
        connectedFor(*page, *connection, 6000);
        page->onUpdateByteCount(ByteCount(1536, 1536));
        page->refreshConnectionTime();
        QCoreApplication::processEvents();
        QCOMPARE(received.text(), QStringLiteral("1.500 KiB"));
        QCOMPARE(child(*page, "connectedFor").text(), QStringLiteral("00:00:06"));
        // Same-width texts changed and no layout was requested.
        QCOMPARE(layouts.count, 0);

        // 3 MiB and one byte reads 3.000 MiB, wider than 1.500 KiB, so a layout must come; it may
        // arrive later, hence the polling.
        page->onUpdateByteCount(ByteCount(3 * 1024 * 1024 + 1, 1536));
        page->refreshConnectionTime();
        QTRY_VERIFY(layouts.count > 0);
        QCOMPARE(received.text(), QStringLiteral("3.000 MiB"));
        QTRY_VERIFY(received.width() >= metrics.horizontalAdvance(received.text()));
        // The next connection starts again from "n/a": the label does not keep
        // the width of the longest count.
        start(*page, m_session);
        QTRY_VERIFY(received.width() < metrics.horizontalAdvance(QStringLiteral("3.000 MiB")));
    }

    void steadyLabelsKeepTheSizeOfTheirText_data()
    {
        QTest::addColumn<qint64>("fromMs");
        QTest::addColumn<qint64>("toMs");
        QTest::addColumn<quint64>("fromBytes");
        QTest::addColumn<quint64>("toBytes");
        QTest::addColumn<bool>("largerFont");
        QTest::newRow("the next second") << qint64(5000) << qint64(6000) << quint64(1280) << quint64(1536) << false;
        // 359999000 ms is 99:59:59 and 360000000 ms is 100:00:00, one character longer.
        QTest::newRow("a hundredth hour")
            << qint64(359999000) << qint64(360000000) << quint64(7) << quint64(8) << false;
        QTest::newRow("counts into another unit")
            << qint64(5000) << qint64(6000) << quint64(1536) << quint64(3 * 1024 * 1024) << false;
        // 1023 bytes reads "1023 B", narrower than 1.500 KiB.
        QTest::newRow("counts back under a KiB")
            << qint64(5000) << qint64(6000) << quint64(1536) << quint64(1023) << false;
        // The font is doubled between the two updates, so the same texts need a larger size.
        QTest::newRow("the same forms in a larger font")
            << qint64(5000) << qint64(6000) << quint64(1280) << quint64(1536) << true;
    }

    // However rarely it is measured, a steady label is held at the size its
    // text asks for: no clock nor count is cut off, nor stands in too wide a
    // label.
    void steadyLabelsKeepTheSizeOfTheirText()
    {
        QFETCH(qint64, fromMs);
        QFETCH(qint64, toMs);
        QFETCH(quint64, fromBytes);
        QFETCH(quint64, toBytes);
        QFETCH(bool, largerFont);
        QWidget window;
        auto connection = state(QStringLiteral("CONNECTED"));
        OrvalVPNStatusWidget *page = &connectedPage(window, m_session, connection);
        page->onUpdateByteCount(ByteCount(fromBytes, fromBytes));
        connectedFor(*page, *connection, fromMs);
        // The font changes after the first values, so the labels must be measured again for the
        // second.
        if (largerFont) {
            QFont font = page->font();
            font.setPointSizeF(font.pointSizeF() * 2);
            page->setFont(font);
        }
        page->onUpdateByteCount(ByteCount(toBytes, toBytes));
        connectedFor(*page, *connection, toMs);
        for (const char *name : {"connectedFor", "received", "sent"}) {
            const QLabel &label = child(*page, name);
            // Minimum and maximum both equal the size hint: the label is held at exactly what its
            // text asks for.
            QCOMPARE(label.minimumSize(), label.sizeHint());
            QCOMPARE(label.maximumSize(), label.sizeHint());
        }
    }

    void timerRunsWhileConnectedAndStopsOnDisconnect()
    {
        OrvalVPNStatusWidget page;
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        start(page, m_session);
        QTimer &timer = connectionTimer(page);
        // Ticks once a second and repeats.
        QCOMPARE(timer.interval(), 1000);
        QVERIFY(!timer.isSingleShot());
        page.onUpdateState(*state(QStringLiteral("CONNECTED")));
        QVERIFY(timer.isActive());
        // Any state other than CONNECTED stops the clock.
        page.onUpdateState(*state(QStringLiteral("RECONNECTING")));
        QVERIFY(!timer.isActive());
        page.onUpdateState(*state(QStringLiteral("CONNECTED")));
        // Spies are set after the state changes, so they count only the clicks below.
        QSignalSpy stop(&page, &OrvalVPNStatusWidget::stopOpenVpn);
        QSignalSpy refresh(&page, &OrvalVPNStatusWidget::refreshPublicIp);
        QTest::mouseClick(&child<QPushButton>(page, "disconnect"), Qt::LeftButton);
        QCOMPARE(stop.count(), 1);
        // Disconnecting stops the clock at once, before any new state arrives.
        QVERIFY(!timer.isActive());
        // A shortcut clicks its button a moment later (animateClick).
        QTest::keyClick(&page, Qt::Key_Return);
        // Return clicks the disconnect button with a delay, so the count is polled.
        QTRY_COMPARE(stop.count(), 2);
        QTest::mouseClick(&child<QPushButton>(page, "refreshPublicIp"), Qt::LeftButton);
        QCOMPARE(refresh.count(), 1);
        // The refresh button emits refreshPublicIp and no stop.
        QCOMPARE(stop.count(), 2);
    }

    void failure_data()
    {
        QTest::addColumn<QString>("engineState");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("waitingFor");
        QTest::addColumn<QString>("shown");
        // The cause and the transport "UDP 1194" go into the line; an unknown cause gets a general
        // text, and no cause none.
        QTest::newRow("reconnecting") << "RECONNECTING"
                                      << "certificate" << QString()
                                      << "Reconnecting: the server's certificate is not trusted";
        QTest::newRow("waiting") << "WAIT"
                                 << "no-answer" << QString() << "Reconnecting: no answer from the server on UDP 1194";
        QTest::newRow("unknown cause") << "RECONNECTING"
                                       << "odd-word" << QString() << "Reconnecting: the connection was interrupted";
        QTest::newRow("no cause") << "RECONNECTING"
                                  << "" << QString() << "";
        // A report that arrives while connected is not shown as a retry.
        QTest::newRow("connected") << "CONNECTED"
                                   << "no-answer" << QString() << "";
        // Until a failure is known, what the attempt waits for.
        QTest::newRow("first answer awaited") << "WAIT"
                                              << ""
                                              << "Waiting for the server's first answer on UDP 1194"
                                              << "Waiting for the server's first answer on UDP 1194";
        QTest::newRow("a known failure first") << "WAIT"
                                               << "no-answer"
                                               << "Waiting for the server's first answer on UDP 1194"
                                               << "Reconnecting: no answer from the server on UDP 1194";
        QTest::newRow("connected waits for nothing") << "CONNECTED"
                                                     << ""
                                                     << "Setting up the tunnel"
                                                     << "";
    }
    // The cause stands next to the state, which keeps the engine's word.
    void failure()
    {
        QFETCH(QString, engineState);
        QFETCH(QString, cause);
        QFETCH(QString, waitingFor);
        QFETCH(QString, shown);
        OrvalVPNStatusWidget page;
        page.show();
        start(page, m_session);
        QSharedPointer<VpnConnectionState> connection = state(engineState);
        // What the attempt waits for, set before any failure; a known failure takes its place on
        // the line.
        connection->updateWaitingFor(waitingFor);
        if (!cause.isEmpty())
            connection->updateFailure(ConnectionFailure(cause, QStringLiteral("UDP 1194")));
        page.onUpdateState(*connection);
        // The state label keeps the engine's word; the cause goes to its own line.
        QCOMPARE(child(page, "status").text(), engineState);
        QCOMPARE(child(page, "failure").text(), shown);
        // The line is hidden when it has nothing to say.
        QCOMPARE(child(page, "failure").isVisible(), !shown.isEmpty());
        QCOMPARE(child(page, "failure").textFormat(), Qt::PlainText);
        // A new attempt starts without it.
        start(page, m_session);
        QVERIFY(!child(page, "failure").isVisible());
    }

    // The line beside the state (why the engine tries again, a held end and
    // its way out) wraps within the page's width: the panel keeps its width
    // when it arrives, as the window lays it out.
    void theLineKeepsThePagesWidth_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("held") << "held";
        QTest::newRow("reconnecting, a long cause") << "reconnecting";
        QTest::newRow("waiting") << "waiting";
    }
    void theLineKeepsThePagesWidth()
    {
        QFETCH(QString, line);
        // A session of its own, since the way out and phases set here must not reach the shared
        // session of the other tests.
        ConnectionSessionModel session;
        session.setWayOut(ConnectionPhase::WayOut::AnswerDisconnectOrConnect);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *page = new OrvalVPNStatusWidget(&window);
        layout->addWidget(page);
        start(*page, session);
        // This state goes through the session, not to the page directly; the page hears it as the
        // session's follower.
        session.onUpdateState(*state(QStringLiteral("CONNECTED"), QStringLiteral("192.0.2.1")));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Widths measured in the laid-out window before the line arrives.
        const int hint = page->sizeHint().width();
        const int least = page->minimumSizeHint().width();
        const int shown = window.width();
        if (line == QLatin1String("held")) {
            session.onConnectionPhase(ConnectionPhase(ConnectionPhase::Stage::Held, ConnectionPhase::Reason::Unasked,
                                                      ConnectionFailure(QStringLiteral("ping-restart")), true, 7));
        } else {
            session.onConnectionPhase(ConnectionPhase(ConnectionPhase::Stage::Reconnecting,
                                                      ConnectionPhase::Reason::Engine,
                                                      ConnectionFailure(QStringLiteral("tls-error"), QString(),
                                                                        QString("the server's own words ").repeated(8)),
                                                      true, 0, QDateTime::currentDateTime()));
            QSharedPointer<VpnConnectionState> connection =
                state(line == QLatin1String("waiting") ? QStringLiteral("WAIT") : QStringLiteral("RECONNECTING"));
            connection->updateWaitingFor(QStringLiteral("Waiting for the server's first answer on UDP 1194"));
            session.onUpdateState(*connection);
        }
        QVERIFY(child(*page, "failure").isVisible());
        // More than 40 characters, long enough that it has to wrap within the page.
        QVERIFY(child(*page, "failure").text().size() > 40);
        // Delivers posted layout requests first, so any change to the hints or the window would
        // show up below.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(page->sizeHint().width(), hint);
        QCOMPARE(page->minimumSizeHint().width(), least);
        QCOMPARE(window.width(), shown);
    }

    // Engine texts are shown as typed.
    void engineTextsArePlain()
    {
        // The page need not be shown for its texts and formats to be checked.
        OrvalVPNStatusWidget page;
        start(page, m_session);
        QSharedPointer<VpnConnectionState> connection(new VpnConnectionState(parameters()));
        // Markup in the state, local and remote address; each must stay as typed.
        connection->updateState(QStringLiteral("<i>CONNECTED</i>"), QString(), QStringLiteral("<b>x</b>"),
                                QStringLiteral("<u>y</u>"));
        page.onUpdateState(*connection);
        // The hmac label is plain too, though these parameters give it "SHA512".
        for (const char *name : {"status", "localIp", "remoteIp", "hmac"})
            QCOMPARE(child(page, name).textFormat(), Qt::PlainText);
        QCOMPARE(child(page, "status").text(), QStringLiteral("<i>CONNECTED</i>"));
        QCOMPARE(child(page, "localIp").text(), QStringLiteral("<b>x</b>"));
    }

    // The captions and tool tips the page gives its form, read after translation.
    void formTexts()
    {
        OrvalVPNStatusWidget page;
        const QPair<const char *, const char *> captions[] = {{"protocolLabel", "Protocol"},
                                                              {"cipherLabel", "Cipher"},
                                                              {"hmacLabel", "HMAC"},
                                                              {"pfsLabel", "PFS / TLS"},
                                                              {"statusLabel", "Status"},
                                                              {"localIpLabel", "Local IP"},
                                                              {"remoteIpLabel", "Remote IP"},
                                                              {"publicIpLabel", "Public IP"},
                                                              {"sentLabel", "Sent"},
                                                              {"receivedLabel", "Received"},
                                                              {"connectedForLabel", "Conn. Time"},
                                                              {"stealthLabel", "Stealth Connection"}};
        for (const auto &caption : captions)
            QCOMPARE(child(page, caption.first).text(), QString::fromLatin1(caption.second));
        QCOMPARE(child<QPushButton>(page, "disconnect").text(), QStringLiteral("Disconnect"));
        QCOMPARE(child<QPushButton>(page, "refreshPublicIp").toolTip(), QStringLiteral("Detect Public IP again"));
        QCOMPARE(child<QCheckBox>(page, "pinServerIP").toolTip(), QStringLiteral("Pin server IP"));
        QCOMPARE(child(page, "cipherWarningSign").toolTip(), QStringLiteral("WARNING: No encryption will be used!"));
    }

    // What a page shows before its first connection fills it.
    void placeholderTexts_data()
    {
        // The page is never started, so its labels keep the form's texts.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        const QPair<const char *, const char *> rows[] = {{"localIp", "TODO: 10.0.0.0"},
                                                          {"publicIp", "TODO: 10.0.0.0"},
                                                          {"received", "TODO: 1MB"},
                                                          {"connectedFor", "TODO: 00:00:00"},
                                                          {"remoteIp", "TODO: 10.0.0.0"},
                                                          {"country", "TODO: Germany"},
                                                          {"city", "TODO: Munich"},
                                                          {"protocol", "TODO: UDP"},
                                                          {"status", "TODO: Connected"},
                                                          {"sent", "TODO: 100kB"},
                                                          {"cipher", "TODO: BF-CBC"},
                                                          {"hmac", "TODO: SHA-1"},
                                                          {"pfsAndTlsVersion", "TODO: PFS / TLS"}};
        // Each row is named after its label, so a failure names the label.
        for (const auto &row : rows)
            QTest::newRow(row.first) << QString::fromLatin1(row.first) << QString::fromLatin1(row.second);
    }

    void placeholderTexts()
    {
        QFETCH(QString, label);
        QFETCH(QString, text);
        OrvalVPNStatusWidget page;
        QCOMPARE(child(page, qPrintable(label)).text(), text);
    }
};

// QTEST_MAIN builds a QApplication, which the widgets need.
QTEST_MAIN(TestStatusWidget)
#include "tst_statuswidget.moc"
