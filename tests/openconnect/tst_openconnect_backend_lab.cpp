// An OpenConnect connection through the whole backend against the lab's
// ocserv: the backend main object with the run mode's services, its real
// start-up pipeline and handlers, the real helper, engine and system layer.
// Like the driver's own lab test it runs from a bundle of its own.
#include "OpenConnectBackendWorld.h"
#include "OpenConnectLab.h"

#include "catalogue/CatalogueDiskSync.h"
#include "catalogue/LocalConfigSource.h"
#include "system/DiskSyncQueue.h"
#include "system/MacOSXAbstractionImpl.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

using namespace OpenConnectLab;

namespace {

using World = OpenConnectBackendWorld<MacOSXAbstractionImpl>;

// An impostor's OpenConnect server beside the lab's, logging every login it
// is asked for.
const quint16 IMPOSTOR_PORT = 4445;
const QString IMPOSTOR = QStringLiteral("impostor-ocserv");

QString tunnelDevices()
{
    return run("ip", {"-o", "link", "show", "type", "tun"}).trimmed();
}

// What a connection changes on the system: routes of both families (the
// black holes among them) and the name servers.
QString systemState()
{
    QFile resolvConf("/etc/resolv.conf");
    resolvConf.open(QIODevice::ReadOnly);
    return run("ip", {"-4", "route"}) + run("ip", {"-6", "route"}) + QString::fromUtf8(resolvConf.readAll());
}

// Reads the system back when a notice of a failed connection arrives: the
// window holds the user in a box with it from then until OK.
class NoticeReadingFrontend : public RecordingFrontend
{
public:
    QStringList systemAtNotice;

    void onReceiveFatalErrorMessage(const ErrorMessage &message) override
    {
        RecordingFrontend::onReceiveFatalErrorMessage(message);
        systemAtNotice << systemState();
    }
};

} // namespace

class TestOpenConnectBackendLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LAB_REQUIRE({"ocserv"});
        QVERIFY(m_config.isValid());
        // The backend installs the built-in catalogue into an empty
        // configuration directory, and again over one never recorded as on
        // the disk; install it first, onto the disk, so that the lab's site
        // written over it stays.
        QSettings().setValue("config/configDir", m_config.path());
        LocalConfigSource().execute();
        DiskSyncQueue syncs;
        CatalogueDiskSync diskSync(syncs);
        diskSync.start();
        QTRY_VERIFY_WITH_TIMEOUT(!CatalogueDiskSync::isUnfinished(), 30000);
        QVERIFY(writeSite(m_config.path()));
        QVERIFY2(Lab::startOcserv(m_server, USER, PASSWORD, VPN_PORT), "ocserv did not start");
    }

    void cleanup()
    {
        // A case that pointed the site elsewhere leaves it at the lab's server.
        QVERIFY(writeServerPort(m_config.path(), VPN_PORT));
    }

    void cleanupTestCase()
    {
        m_server.kill();
        m_server.waitForFinished(5000);
    }

    void connectsCarriesTrafficStopsOnceAndStartsAgain()
    {
        World world;
        RecordingFrontend &frontend = world.frontend;

        world.backend.startVPN(OpenConnectLab::parameters(m_config.path()), USER, PASSWORD);
        QCOMPARE(frontend.results, QList<int> {VpnStartupResult::STARTED});
        using P = VpnStartupProgress;
        const auto step = &RecordingFrontend::step;
        const QStringList stages {step(P::INIT_CONNECTION, P::INITIAL),
                                  step(P::PRELIMINARY_CHECKS, P::RUNNING),
                                  step(P::PRELIMINARY_CHECKS, P::SUCCESS),
                                  step(P::CHECKING_DEFAULT_ROUTE, P::RUNNING),
                                  step(P::CHECKING_DEFAULT_ROUTE, P::SUCCESS),
                                  step(P::PREPARE_OPENCONNECT_ENVIRONMENT, P::RUNNING),
                                  step(P::PREPARE_OPENCONNECT_ENVIRONMENT, P::SUCCESS),
                                  step(P::OPENCONNECT_STARTING, P::RUNNING),
                                  step(P::OPENCONNECT_STARTING, P::SUCCESS)};
        LAB_VERIFY2(isSubsequence(frontend.progress, stages), frontend.progress.join(" | "));
        LAB_VERIFY2(frontend.progress.filter(QStringLiteral(" %1").arg(P::FAILED)).isEmpty(),
                    frontend.progress.join(" | "));

        QTRY_VERIFY_WITH_TIMEOUT(frontend.reached("CONNECTED"), 60000);
        LAB_VERIFY2(frontend.errors.isEmpty(), frontend.errors.join(" | "));
        const QString connected = frontend.states.filter(QRegularExpression("^CONNECTED ")).first();
        QVERIFY2(connected.contains(" 198.18.0.") && connected.endsWith(" " + Lab::serverAddress()),
                 qPrintable(connected));
        // The OpenVPN-style states came first, in the order of an OpenVPN start.
        LAB_VERIFY2(isSubsequence(stateNames(frontend.states), {"CONNECTING", "ASSIGN_IP", "ADD_ROUTES", "CONNECTED"}),
                    frontend.states.join(" | "));
        QCOMPARE(frontend.connected, 1);

        QCOMPARE(QProcess::execute("ping", {"-c", "2", "-W", "3", "198.18.0.1"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(frontend.bytesReceived > 0 && frontend.bytesSent > 0, 10000);

        world.backend.stopVPN();
        QTRY_COMPARE_WITH_TIMEOUT(frontend.terminations.size(), 1, 30000);
        QTest::qWait(1000);
        QCOMPARE(frontend.terminations.size(), 1);
        QVERIFY(!frontend.terminations.first().getFailedToStartFlag());
        QCOMPARE(world.extra->count("terminated"), 1);
        QCOMPARE(tunnelDevices(), QString());
        const QString routes = run("ip", {"-4", "route", "show"});
        QVERIFY2(!routes.contains("0.0.0.0/2"), qPrintable(routes));

        // The backend takes the next start and connects again.
        world.backend.startVPN(OpenConnectLab::parameters(m_config.path()), USER, PASSWORD);
        QCOMPARE(frontend.results.size(), 2);
        QCOMPARE(frontend.results.last(), int(VpnStartupResult::STARTED));
        QTRY_COMPARE_WITH_TIMEOUT(frontend.connected, 2, 60000);
        world.backend.stopVPN();
        QTRY_COMPARE_WITH_TIMEOUT(frontend.terminations.size(), 2, 30000);
        QCOMPARE(tunnelDevices(), QString());
    }

    void wrongPasswordIsToldOnceAndLeavesNoEngine()
    {
        World world;
        RecordingFrontend &frontend = world.frontend;
        world.backend.startVPN(OpenConnectLab::parameters(m_config.path()), USER, QStringLiteral("wrong"));
        QCOMPARE(frontend.results, QList<int> {VpnStartupResult::STARTED});

        QTRY_COMPARE_WITH_TIMEOUT(frontend.errors.size(), 1, 60000);
        QCOMPARE(frontend.errors.first(), QStringLiteral("fatal Login Failed. Please try to connect again."));
        QTRY_COMPARE_WITH_TIMEOUT(frontend.terminations.size(), 1, 30000);
        QTest::qWait(1000);
        QCOMPARE(frontend.terminations.size(), 1);
        QCOMPARE(frontend.errors.size(), 1);
        // After the notice, one request for other credentials, which the
        // next start answers: the engine itself asks nothing more.
        QCOMPARE(frontend.passwordRequests, 1);
        QVERIFY(!frontend.reached("CONNECTED"));
        QCOMPARE(tunnelDevices(), QString());

        // No engine is left: the backend takes the next start at once.
        world.backend.startVPN(OpenConnectLab::parameters(m_config.path()), USER, PASSWORD);
        QCOMPARE(frontend.results.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(frontend.connected, 1, 60000);
        world.backend.stopVPN();
        QTRY_COMPARE_WITH_TIMEOUT(frontend.terminations.size(), 2, 30000);
    }

    void refusalIsNamedWithTheSystemRestored_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("notices");
        // Nobody listens at that port of the server.
        QTest::newRow("connection") << 4444 << PASSWORD
                                    << QStringList {"fatal Could not connect: the server refused the connection on "
                                                    "TCP 4444."};
        QTest::newRow("password") << 4443 << QStringLiteral("wrong")
                                  << QStringList {"fatal Login Failed. Please try to connect again."};
    }
    // The server refuses the connection or the password: the one notice
    // comes once the connection's black holes, routes and name servers are
    // gone.
    void refusalIsNamedWithTheSystemRestored()
    {
        QFETCH(int, port);
        QFETCH(QString, password);
        QFETCH(QStringList, notices);
        QVERIFY(writeServerPort(m_config.path(), port));
        const QString before = systemState();
        BackendWorld<MacOSXAbstractionImpl, NoticeReadingFrontend, RecordingHandler> world;
        NoticeReadingFrontend &frontend = world.frontend;

        world.backend.startVPN(OpenConnectLab::parameters(m_config.path()), USER, password);
        QCOMPARE(frontend.results, QList<int> {VpnStartupResult::STARTED});
        QTRY_COMPARE_WITH_TIMEOUT(frontend.systemAtNotice.size(), 1, 60000);
        QCOMPARE(frontend.errors, notices);
        QCOMPARE(frontend.systemAtNotice.first(), before);
        QCOMPARE(frontend.terminations.size(), 1);
    }

    void untrustedCertificateIsRefusedBeforeTheLogin_data()
    {
        QTest::addColumn<bool>("fromTheTrustedAuthority");
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("notice");
        const QString address = QStringLiteral("IP:") + Lab::serverAddress();
        const QString notTrusted = QStringLiteral("Could not connect: the server's certificate is not trusted.");
        QTest::newRow("another authority") << false << 2 << QStringList {address} << "certificate" << notTrusted;
        QTest::newRow("another server's name")
            << true << 2 << QStringList {QStringLiteral("DNS:vpn.elsewhere.example")} << "certificate" << notTrusted;
        QTest::newRow("expired") << true << -1 << QStringList {address} << "certificate-expired"
                                 << QStringLiteral("Could not connect: the server's certificate has expired.");
    }
    // Someone between the user and the server answers in its place, with a
    // certificate the engine cannot verify, and would take the login on to
    // the real server: the client refuses the certificate, so that server
    // hears no login, and the notice names why once the system is put back.
    // Nobody tries that server again.
    void untrustedCertificateIsRefusedBeforeTheLogin()
    {
        QFETCH(bool, fromTheTrustedAuthority);
        QFETCH(int, days);
        QFETCH(QStringList, names);
        QFETCH(QString, cause);
        QFETCH(QString, notice);
        QTemporaryDir pki;
        const QString authority = fromTheTrustedAuthority ? Lab::trustedPki() : pki.filePath("another-ca");
        QVERIFY(fromTheTrustedAuthority || Lab::makePki(authority));
        QVERIFY(Lab::makeServerCertificate(authority, pki.path(), days, names));
        QProcess impostor;
        const auto stopImpostor = qScopeGuard([&] { Lab::stop(impostor); });
        QVERIFY2(Lab::startOcserv(impostor, USER, PASSWORD, IMPOSTOR_PORT, IMPOSTOR, pki.path()),
                 "the impostor's ocserv did not start");
        QVERIFY(writeServerPort(m_config.path(), IMPOSTOR_PORT));
        const QString before = systemState();
        BackendWorld<MacOSXAbstractionImpl, NoticeReadingFrontend, RecordingHandler> world;
        NoticeReadingFrontend &frontend = world.frontend;

        world.backend.startVPN(OpenConnectLab::parameters(m_config.path()), USER, PASSWORD);
        QCOMPARE(frontend.results, QList<int> {VpnStartupResult::STARTED});
        QTRY_VERIFY_WITH_TIMEOUT(!frontend.systemAtNotice.isEmpty() || frontend.reached("CONNECTED"), 60000);
        const QByteArray heard = impostorLog();
        QVERIFY2(!heard.contains("authenticate user") && !heard.contains(USER.toUtf8()), heard.constData());
        QVERIFY(!frontend.reached("CONNECTED"));
        QCOMPARE(frontend.errors, QStringList {"fatal " + notice});
        QCOMPARE(frontend.systemAtNotice.first(), before);
        QCOMPARE(frontend.passwordRequests, 0);

        QTRY_COMPARE_WITH_TIMEOUT(frontend.terminations.size(), 1, 30000);
        QTest::qWait(2000);
        QCOMPARE(frontend.terminations.size(), 1);
        QCOMPARE(frontend.errors.size(), 1);
        // One engine, asked once: one connection to that server.
        QCOMPARE(world.extra->count("started"), 1);
        QCOMPARE(world.extra->startingWith("failure"), QStringList {"failure " + cause + ' '});
        QCOMPARE(systemState(), before);
    }

private:
    static QByteArray impostorLog()
    {
        QFile file(Lab::ocservLog(IMPOSTOR));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static bool isSubsequence(const QStringList &all, const QStringList &wanted)
    {
        int next = 0;
        for (const QString &line : all) {
            if (next < wanted.size() && line == wanted.at(next))
                ++next;
        }
        return next == wanted.size();
    }

    static QStringList stateNames(const QStringList &states)
    {
        QStringList names;
        for (const QString &state : states)
            names << state.section(' ', 0, 0);
        return names;
    }

    QTemporaryDir m_config;
    QProcess m_server;
};

int main(int argc, char **argv)
{
    if (!runsInBundle())
        return runFromBundle(argc, argv, QStringLiteral(ORVAL_BUNDLE_DIR));
    QApplication app(argc, argv);
    TestOpenConnectBackendLab test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_openconnect_backend_lab.moc"
