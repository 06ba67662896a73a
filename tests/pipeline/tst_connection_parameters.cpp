/*
 * Checks, case by case, what OpenVpnConnectionParameters and NullConnectionParameters answer to
 * the same queries, how the OpenVPN one derives its protocol, config file and host list from the
 * transport, what its with-copies keep, and which handlers each one creates. initTestCase writes
 * two config files into a temporary directory, and every test then builds its server site on that
 * directory, so the file names and hosts the tests expect come from those files. Each data-driven
 * test pairs a _data function of named rows with a test that reads them through QFETCH. Recording
 * fakes of the OS layer, frontend and state tracker let tests prove that creating handlers calls
 * none of them.
 */
#include "../backend/RecordingFrontend.h"
#include "../handlers/RecordingStateTracker.h"
#include "RecordingOsAbstraction.h"

#include "backend/CipherHandler.h"
#include "backend/OpenVpnConnectionParameters.h"
#include "backend/TunManagerHandler.h"
#include "catalogue/BackendOpenVPNConfigCipher.h"
#include "catalogue/NullConnectionParameters.h"
#include "core/HandlerList.h"
#include "core/IpPoolList.h"
#include "core/NullVpnStartup.h"
#include "openvpn/ConnectVia.h"
#include "openvpn/ProxyConfigurator.h"
#include "openvpn/ShadowSocksLauncher.h"
#include "system/ConnectionPins.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What each parameter class answers to one operation, as text.
using Answer = std::function<QString(ConnectionParameters &)>;

// Turns a bool into the same "true"/"false" text the rows hold, so one QString column can compare
// every kind of answer.
QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// Registering Answer as a metatype lets QTest::addColumn<Answer> and QFETCH store and return the
// lambdas held in the rows.
Q_DECLARE_METATYPE(Answer)

class TestConnectionParameters : public QObject
{
    Q_OBJECT

private slots:
    // A failing QVERIFY here aborts the whole run, since every site points into this directory.
    // The UDP file has two remote lines, the second with a trailing protocol field, and the
    // expected host list holds only the two names, so the host field alone is taken.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        writeFile("paris-udp.conf", "client\nremote udp-a.vpn.example 1194\nremote udp-b.vpn.example 1194 udp\n");
        writeFile("paris-tcp.conf", "client\nproto tcp\nremote tcp-a.vpn.example 443\n");
    }

    // Each row is one query as a lambda, then the text the OpenVPN parameters must give, then the
    // text the null parameters must give. Enum answers go through num, so a row pins the enum's
    // integer value as well as the choice made.
    void operations_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("openVpn");
        QTest::addColumn<QString>("null");

        QTest::newRow("getIksSettings") << Answer([](ConnectionParameters &p) { return num(p.getIksSettings()); })
                                        << "1"
                                        << "2";
        QTest::newRow("getManageRouteProgramCheck")
            << Answer([](ConnectionParameters &p) { return yesNo(p.getManageRouteProgramCheck()); }) << "true"
            << "false";
        QTest::newRow("getTunTapDriverCheck")
            << Answer([](ConnectionParameters &p) { return yesNo(p.getTunTapDriverCheck()); }) << "false"
            << "false";
        // The null parameters have no config file, so its file name is the empty string.
        QTest::newRow("getConfigFile") << Answer([](ConnectionParameters &p) { return p.getConfigFile().fileName(); })
                                       << "paris-udp.conf"
                                       << "";
        // The null row expects the id of a default-constructed HalvorixServerSite, so it follows
        // that default rather than a fixed text.
        QTest::newRow("getServerSite") << Answer([](ConnectionParameters &p) { return p.getServerSite().getId(); })
                                       << "FRA-Paris" << HalvorixServerSite().getId();
        // The OpenVPN parameters here are built with ConnectVia::UDP, which the transport test
        // maps to protocol 0.
        QTest::newRow("getProtocol") << Answer([](ConnectionParameters &p) { return num(p.getProtocol()); }) << "0"
                                     << "0";
        QTest::newRow("getVpnPreparingString")
            << Answer([](ConnectionParameters &p) { return p.getVpnPreparingString(); })
            << "PREPARE_OPENVPN_ENVIRONMENT"
            << "PREPARE_GENERIC_VPN_ENVIRONMENT";
        QTest::newRow("getVpnStartingString")
            << Answer([](ConnectionParameters &p) { return p.getVpnStartingString(); }) << "OPENVPN_STARTING"
            << "GENERIC_VPN_STARTING";
        QTest::newRow("isCipherStealth") << Answer([](ConnectionParameters &p) { return yesNo(p.isCipherStealth()); })
                                         << "false"
                                         << "false";
        QTest::newRow("getCipherName") << Answer([](ConnectionParameters &p) { return p.getCipherName(); })
                                       << "AES-256-GCM"
                                       << "n/a";
        QTest::newRow("hasCipherAuthName")
            << Answer([](ConnectionParameters &p) { return yesNo(p.hasCipherAuthName()); }) << "true"
            << "false";
        QTest::newRow("getCipherAuthName")
            << Answer([](ConnectionParameters &p) { return p.getCipherAuthName(); }) << "SHA512"
            << "";
        QTest::newRow("getSTunnelMode") << Answer([](ConnectionParameters &p) { return num(p.getSTunnelMode()); })
                                        << "1"
                                        << "1";
        // Only validity is compared: the OpenVPN side carries cipher(""), the null side has no
        // real cipher.
        QTest::newRow("getCipher valid") << Answer([](ConnectionParameters &p) {
            return yesNo(p.getCipher().isValid());
        }) << "true"
                                         << "false";
        QTest::newRow("getHostNamesList")
            << Answer([](ConnectionParameters &p) { return p.getHostNamesList().join(','); })
            << "udp-a.vpn.example,udp-b.vpn.example"
            << "";
        QTest::newRow("getTunnelType") << Answer([](ConnectionParameters &p) { return p.getTunnelType().toString(); })
                                       << "OpenVPN"
                                       << "OpenVPN";
        // The null parameters report no connection info at all, while the OpenVPN ones always
        // report something.
        QTest::newRow("getConnectionInfo null")
            << Answer([](ConnectionParameters &p) { return yesNo(p.getConnectionInfo().isEmpty()); }) << "false"
            << "true";
    }

    // Both objects are built anew for each row, so no row sees another's state. The two trailing
    // bools are the tun/tap driver check and then the route program check, which is why those rows
    // expect "false" and "true".
    void operations()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, openVpn);
        QFETCH(QString, null);
        OpenVpnConnectionParameters openVpnParameters(site(), ConnectVia::UDP(), cipher(""),
                                                      ConnectionParameters::NO_STUNNEL, Settings::ENABLE, false, true);
        NullConnectionParameters nullParameters;
        QCOMPARE(answer(openVpnParameters), openVpn);
        QCOMPARE(answer(nullParameters), null);
    }

    // stunnelMode is cast straight into STunnelMode. 0 reports an active STunnel, 1 (the value
    // NO_STUNNEL gives in the getSTunnelMode row) does not, and the out-of-range 7 reports
    // inactive as well.
    void connectionInfo_data()
    {
        QTest::addColumn<int>("stunnelMode");
        QTest::addColumn<QString>("stunnelActive");
        QTest::newRow("stunnel") << 0 << "true";
        QTest::newRow("no stunnel") << 1 << "false";
        QTest::newRow("unknown mode") << 7 << "false";
    }

    // The expected text shows Protocol taken from the TCP transport but Port 1194 taken from the
    // cipher.
    void connectionInfo()
    {
        QFETCH(int, stunnelMode);
        QFETCH(QString, stunnelActive);
        const OpenVpnConnectionParameters parameters(site(), ConnectVia::TCP(), cipher(""),
                                                     ConnectionParameters::STunnelMode(stunnelMode), Settings::ASK,
                                                     true, true);
        QCOMPARE(parameters.getConnectionInfo(),
                 "ServerSite: FRA-Paris\nTunnelType: OpenVPN\nProtocol: TCP\nSTunnel active: " + stunnelActive
                     + "\nCipher: AES-256-GCM\nPort: 1194\nAuth: SHA512\nSTunnel available: true\n"
                       "Stealth available: false");
        // A default-constructed cipher is invalid. After the STunnel line, the info then ends with
        // "Invalid Cipher" instead of the cipher, port, auth and availability lines.
        const OpenVpnConnectionParameters invalid(site(), ConnectVia::UDP(), BackendOpenVPNConfigCipher(),
                                                  ConnectionParameters::STunnelMode(stunnelMode), Settings::ASK, true,
                                                  true);
        QVERIFY(invalid.getConnectionInfo().endsWith("STunnel active: " + stunnelActive + "\nInvalid Cipher"));
    }

    // Both proxy transports run over TCP, so they share the TCP file, protocol 1 and its single
    // host.
    void transportChoosesProtocolAndFile_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("hosts");
        const QStringList udpHosts {"udp-a.vpn.example", "udp-b.vpn.example"};
        const QStringList tcpHosts {"tcp-a.vpn.example"};
        QTest::newRow("UDP") << "UDP" << 0 << "paris-udp.conf" << udpHosts;
        QTest::newRow("TCP") << "TCP" << 1 << "paris-tcp.conf" << tcpHosts;
        QTest::newRow("stealth") << "TCP_WITH_STEALTH_PROXY" << 1 << "paris-tcp.conf" << tcpHosts;
        QTest::newRow("custom proxy") << "TCP_WITH_CUSTOM_PROXY" << 1 << "paris-tcp.conf" << tcpHosts;
    }

    void transportChoosesProtocolAndFile()
    {
        QFETCH(QString, via);
        QFETCH(int, protocol);
        QFETCH(QString, file);
        QFETCH(QStringList, hosts);
        // The cipher offer is a UDP one: only the transport counts.
        const OpenVpnConnectionParameters parameters(site(), ConnectVia::fromString(via), cipher(""),
                                                     ConnectionParameters::NO_STUNNEL, Settings::ASK, true, true);
        // The protocol is compared as an int because the row stores plain numbers.
        QCOMPARE(int(parameters.getProtocol()), protocol);
        QCOMPARE(parameters.getConfigFile().fileName(), file);
        QCOMPARE(parameters.getHostNamesList(), hosts);
    }

    // A cipher with an empty auth name still reports having one, named SHA1.
    void emptyAuthIsReportedAsSha1()
    {
        const OpenVpnConnectionParameters parameters(site(), ConnectVia::UDP(), noAuthCipher(),
                                                     ConnectionParameters::NO_STUNNEL, Settings::ASK, true, true);
        QVERIFY(parameters.hasCipherAuthName());
        QCOMPARE(parameters.getCipherAuthName(), QStringLiteral("SHA1"));
    }

    // Each with-copy comes back as a pointer to the base class; dynamicCast proves the copy kept
    // the OpenVPN subclass. The original is checked after each copy to show it was left unchanged.
    void withCopiesChangeOneFieldOnly()
    {
        OpenVpnConnectionParameters original(site(), ConnectVia::TCP_WITH_STEALTH_PROXY(), cipher("obfuscate"),
                                             ConnectionParameters::WITH_STUNNEL, Settings::NOOP, true, false);

        const auto tunTap = original.withTunTapDriverCheck(false).dynamicCast<OpenVpnConnectionParameters>();
        QVERIFY(tunTap);
        QVERIFY(!tunTap->getTunTapDriverCheck());
        QVERIFY(original.getTunTapDriverCheck());
        QCOMPARE(tunTap->getServerSite(), original.getServerSite());
        // Comparing addresses shows the copy refers to the very same ConnectVia object as the
        // original, not an equal one.
        QCOMPARE(&tunTap->getConnectVia(), &original.getConnectVia());
        QCOMPARE(tunTap->getCipher(), original.getCipher());
        QCOMPARE(tunTap->getSTunnelMode(), ConnectionParameters::WITH_STUNNEL);
        QCOMPARE(tunTap->getIksSettings(), Settings::NOOP);
        QCOMPARE(tunTap->getManageRouteProgramCheck(), false);

        const auto route = original.withManageRouteProgramCheck(true).dynamicCast<OpenVpnConnectionParameters>();
        QVERIFY(route && route->getManageRouteProgramCheck() && !original.getManageRouteProgramCheck());
        QVERIFY(route->getTunTapDriverCheck());
        QCOMPARE(route->getIksSettings(), Settings::NOOP);

        const auto iks = original.withIksSettings(Settings::ENABLE).dynamicCast<OpenVpnConnectionParameters>();
        QVERIFY(iks);
        QCOMPARE(iks->getIksSettings(), Settings::ENABLE);
        QCOMPARE(original.getIksSettings(), Settings::NOOP);
        QVERIFY(iks->getTunTapDriverCheck() && !iks->getManageRouteProgramCheck());
        QVERIFY(iks->isCipherStealth());
    }

    // Each with-copy of the null parameters is a new null object that ignores the value asked for:
    // it still answers NOOP and false.
    void nullCopiesStayNull()
    {
        NullConnectionParameters parameters;
        const QList<QSharedPointer<ConnectionParameters>> copies {parameters.withIksSettings(Settings::ENABLE),
                                                                  parameters.withManageRouteProgramCheck(true),
                                                                  parameters.withTunTapDriverCheck(true)};
        for (const QSharedPointer<ConnectionParameters> &copy : copies) {
            QVERIFY(copy.dynamicCast<NullConnectionParameters>());
            QVERIFY(copy.data() != &parameters);
            QCOMPARE(copy->getIksSettings(), Settings::NOOP);
            QVERIFY(!copy->getManageRouteProgramCheck() && !copy->getTunTapDriverCheck());
        }
    }

    // Only the two proxy transports install a handler; plain UDP and TCP install none, shown as an
    // empty handler name.
    void transportHandlers_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<QString>("handler");
        QTest::newRow("UDP") << "UDP"
                             << "";
        QTest::newRow("TCP") << "TCP"
                             << "";
        QTest::newRow("stealth") << "TCP_WITH_STEALTH_PROXY"
                                 << "ShadowSocksLauncher";
        QTest::newRow("custom proxy") << "TCP_WITH_CUSTOM_PROXY"
                                      << "ProxyConfigurator";
    }

    // setUpHandler receives the shared pointer to the parameters themselves, so a handler it
    // installs can keep them alive.
    void transportHandlers()
    {
        QFETCH(QString, via);
        QFETCH(QString, handler);
        const QSharedPointer<ConnectionParameters> parameters(
            new OpenVpnConnectionParameters(site(), ConnectVia::fromString(via), cipher(""),
                                            ConnectionParameters::NO_STUNNEL, Settings::ASK, true, true));
        RecordingOsAbstraction os;
        ConnectionPins pins(os);
        QStringList log;
        RecordingFrontend frontend("gui", log);
        HandlerList handlers;
        parameters->setUpHandler(pins, handlers, parameters, frontend);
        QStringList installed;
        // Any handler that is neither expected type is listed as "other", which makes the
        // comparison below fail.
        for (const auto &h : handlers.list) {
            if (h.dynamicCast<ShadowSocksLauncher>())
                installed << "ShadowSocksLauncher";
            else if (h.dynamicCast<ProxyConfigurator>())
                installed << "ProxyConfigurator";
            else
                installed << "other";
        }
        QCOMPARE(installed, handler.isEmpty() ? QStringList() : QStringList {handler});
        // Installing handlers must neither call the OS layer nor log to the frontend.
        QVERIFY(os.calls.isEmpty());
        QVERIFY(log.isEmpty());

        // The null parameters install nothing, whatever the transport.
        HandlerList nullHandlers;
        // The same pins and frontend are reused, so only the null parameters' own list is checked.
        const QSharedPointer<ConnectionParameters> none(new NullConnectionParameters);
        none->setUpHandler(pins, nullHandlers, none, frontend);
        QVERIFY(nullHandlers.list.isEmpty());
    }

    // Only creation is checked: the handlers are never run.
    void engineHandlers()
    {
        const QSharedPointer<ConnectionParameters> parameters(new OpenVpnConnectionParameters(
            site(), ConnectVia::UDP(), cipher(""), ConnectionParameters::NO_STUNNEL, Settings::ASK, true, true));
        RecordingOsAbstraction os;
        ConnectionPins pins(os);
        RecordingStateTracker tracker;
        QStringList log;
        RecordingFrontend frontend("gui", log);
        IpPoolList pools;
        Settings settings;
        QVERIFY(parameters->createCipherHandler(tracker).dynamicCast<CipherHandler>());
        QVERIFY(parameters->createTunManagerHandler(settings, os, pins, parameters, pools, frontend, tracker.life())
                    .dynamicCast<TunManagerHandler>());

        const QSharedPointer<ConnectionParameters> none(new NullConnectionParameters);
        const auto nullCipher = none->createCipherHandler(tracker);
        const auto nullTun = none->createTunManagerHandler(settings, os, pins, none, pools, frontend, tracker.life());
        // The null parameters still return a non-null handler, just not of the OpenVPN handler
        // types.
        QVERIFY(nullCipher && !nullCipher.dynamicCast<CipherHandler>());
        QVERIFY(nullTun && !nullTun.dynamicCast<TunManagerHandler>());
        // Creating either handler calls neither the OS layer nor the state tracker.
        QVERIFY(os.calls.isEmpty());
        QVERIFY(tracker.calls.isEmpty());
    }

private:
    // Gives enum and int answers the decimal text the rows compare against.
    static QString num(int value) { return QString::number(value); }

    // A failed QVERIFY here returns from this helper only, but the test is still marked failed.
    // The file is flushed and closed when QFile goes out of scope.
    void writeFile(const QString &name, const QByteArray &content)
    {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // The id "FRA-Paris" is built from the first two arguments, and the site's directory is m_dir,
    // so "paris-udp.conf" and "paris-tcp.conf" resolve to the files written in initTestCase.
    HalvorixServerSite site() const
    {
        return HalvorixServerSite("FRA", "Paris", "paris-udp.conf", "paris-tcp.conf", false, false, QDir(m_dir.path()),
                                  {}, QHostAddress(), GeoLocation(), QString(), 0);
    }

    static BackendOpenVPNConfigCipher cipher(const QString &scrambleMethod)
    {
        return BackendOpenVPNConfigCipher("AES-256-GCM", 1194, "SHA512", QString(), QString(), scrambleMethod,
                                          QString(), 443);
    }

    // The third argument, the auth name, is empty, which is the case that must be reported as
    // SHA1.
    static BackendOpenVPNConfigCipher noAuthCipher()
    {
        return BackendOpenVPNConfigCipher("AES-128-CBC", 1194, QString(), QString(), QString(), QString(), QString(),
                                          0);
    }

    // Removed when the test object is destroyed, so it outlives every test that builds a site on
    // it.
    QTemporaryDir m_dir;
};

// Runs the tests under a QCoreApplication with no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestConnectionParameters)
#include "tst_connection_parameters.moc"
