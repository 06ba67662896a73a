/*
 * Checks OpenConnectConnectionParameters: protocol and proxy use per transport choice, the config
 * file and host names it reads, the with-copies that change one field, creation of the start-up,
 * and its fixed texts. initTestCase writes the UDP config into a temporary folder. site() builds a
 * Dallas site rooted in that same folder, so every test that reads the file depends on
 * initTestCase having run first.
 */
#include "../handlers/RecordingStateTracker.h"
#include "OpenConnectTestDoubles.h"
#include "RecordingOsAbstraction.h"

#include "backend/OpenConnectConnectionParameters.h"
#include "catalogue/OpenConnectConnectVia.h"
#include "core/HandlerList.h"
#include "core/IpPoolList.h"
#include "core/VpnStartup.h"
#include "openconnect/OpenConnectManagementSocket.h"
#include "openvpn/ManagementSocket.h"
#include "system/DnsStack.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

class TestOpenConnectParameters : public QObject
{
    Q_OBJECT

private slots:
    // The second remote line is indented and carries a protocol field, yet the test below expects
    // both host names. Leading spaces and a trailing field must therefore not stop a host from
    // being read.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile file(m_dir.filePath("dallas-udp.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("client\nremote a.vpn.example 1194\n  remote b.vpn.example 1194 udp\n");
    }

    // The enums are stored in int columns and turned back into the transport object by
    // transport().
    void transports_data()
    {
        QTest::addColumn<int>("via");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("proxy");
        QTest::newRow("UDP") << int(OpenConnectConnectVia::Udp) << int(HalvorixServerSite::UDP) << false;
        QTest::newRow("TCP") << int(OpenConnectConnectVia::Tcp) << int(HalvorixServerSite::TCP) << false;
        // Both TCP proxy choices report usesProxy, while plain UDP and TCP do not.
        QTest::newRow("stealth") << int(OpenConnectConnectVia::TcpWithStealthProxy) << int(HalvorixServerSite::TCP)
                                 << true;
        QTest::newRow("custom proxy") << int(OpenConnectConnectVia::TcpWithCustomProxy) << int(HalvorixServerSite::TCP)
                                      << true;
    }

    void transports()
    {
        QFETCH(int, via);
        QFETCH(int, protocol);
        QFETCH(bool, proxy);
        // The last two flags are the tun/tap driver check and the route program check, as
        // withCopiesChangeOneFieldOnly shows through the getters.
        const OpenConnectConnectionParameters parameters(site(), transport(via), Settings::IksSettings(), true, true);
        QCOMPARE(int(parameters.getProtocol()), protocol);
        QCOMPARE(parameters.usesProxy(), proxy);
        // The UDP file serves every transport.
        QCOMPARE(parameters.getConfigFile().fileName(), QStringLiteral("dallas-udp.conf"));
        QCOMPARE(parameters.getHostNamesList(), QStringList({"a.vpn.example", "b.vpn.example"}));
    }

    // Each with* call returns a new shared object with one field changed; the original keeps all
    // its values.
    void withCopiesChangeOneFieldOnly()
    {
        // IKS settings 2, tun/tap check on, route program check off. The copies below are compared
        // against these.
        OpenConnectConnectionParameters parameters(site(), OpenConnectConnectVia::TCP(), Settings::IksSettings(2), true,
                                                   false);
        const QSharedPointer<ConnectionParameters> noTunTap = parameters.withTunTapDriverCheck(false);
        QVERIFY(parameters.getTunTapDriverCheck());
        QVERIFY(!noTunTap->getTunTapDriverCheck());
        QCOMPARE(noTunTap->getIksSettings(), Settings::IksSettings(2));
        // Turning off the tun/tap check leaves the route program check off as it was.
        QCOMPARE(noTunTap->getManageRouteProgramCheck(), false);
        QCOMPARE(noTunTap->getServerSite(), parameters.getServerSite());
        QCOMPARE(noTunTap->getProtocol(), HalvorixServerSite::TCP);

        const QSharedPointer<ConnectionParameters> routeCheck = parameters.withManageRouteProgramCheck(true);
        QVERIFY(routeCheck->getManageRouteProgramCheck() && !parameters.getManageRouteProgramCheck());
        // Turning on the route program check leaves the tun/tap check on.
        QVERIFY(routeCheck->getTunTapDriverCheck());
        const QSharedPointer<ConnectionParameters> iks = parameters.withIksSettings(Settings::IksSettings(1));
        QCOMPARE(iks->getIksSettings(), Settings::IksSettings(1));
        QCOMPARE(parameters.getIksSettings(), Settings::IksSettings(2));
    }

    // The start-up of an OpenConnect attempt drives the OpenConnect channel.
    void startUpIsCreated()
    {
        // Every collaborator createVpnStartup takes is built from real or recording types; only a
        // non-null start-up is checked.
        RecordingOsAbstraction os;
        RecordingFrontend frontend;
        RecordingHandler handler;
        RecordingStateTracker tracker;
        DnsStack dnsStack(os);
        HandlerList handlers;
        IpPoolList pools;
        QNetworkAccessManager network;
        ManagementSocket openVpnSocket(os, handler);
        OpenConnectManagementSocket openConnectSocket(os, frontend, handler);
        Settings settings;
        // The parameters are wrapped in a shared pointer because createVpnStartup is also handed
        // that pointer to itself.
        QSharedPointer<ConnectionParameters> parameters(new OpenConnectConnectionParameters(
            site(), OpenConnectConnectVia::TCP(), Settings::IksSettings(), true, true));
        QVERIFY(!parameters
                     ->createVpnStartup(settings, parameters, &network, frontend, tracker, os, dnsStack, handlers,
                                        pools, openVpnSocket, openConnectSocket, {})
                     .isNull());
    }

    void texts()
    {
        const OpenConnectConnectionParameters parameters(site(), OpenConnectConnectVia::UDP(), Settings::IksSettings(),
                                                         true, true);
        // Built from the site's country and city, the tunnel type, and the protocol of the UDP
        // transport.
        QCOMPARE(parameters.getConnectionInfo(),
                 QStringLiteral("ServerSite: USA-Dallas\nTunnelType: OpenConnect\nProtocol: UDP"));
        QCOMPARE(parameters.getVpnPreparingString(), QStringLiteral("PREPARE_OPENCONNECT_ENVIRONMENT"));
        QCOMPARE(parameters.getVpnStartingString(), QStringLiteral("OPENCONNECT_STARTING"));
        QCOMPARE(parameters.getCipherName(), QStringLiteral("n/a"));
        QVERIFY(!parameters.isCipherStealth() && !parameters.hasCipherAuthName());
        QCOMPARE(parameters.getSTunnelMode(), ConnectionParameters::NO_STUNNEL);
    }

private:
    // Default covers TcpWithCustomProxy and any other value alike.
    static const OpenConnectConnectVia &transport(int type)
    {
        switch (type) {
        case OpenConnectConnectVia::Udp: return OpenConnectConnectVia::UDP();
        case OpenConnectConnectVia::Tcp: return OpenConnectConnectVia::TCP();
        case OpenConnectConnectVia::TcpWithStealthProxy: return OpenConnectConnectVia::TCP_WITH_STEALTH_PROXY();
        default: return OpenConnectConnectVia::TCP_WITH_CUSTOM_PROXY();
        }
    }

    // The site names both a UDP and a TCP file, but only the UDP file exists in the folder; the
    // transports test expects it for every transport.
    HalvorixServerSite site() const
    {
        return HalvorixServerSite("USA", "Dallas", "dallas-udp.conf", "dallas-tcp.conf", false, false,
                                  QDir(m_dir.path()), {}, QHostAddress(), GeoLocation(), QString(), 0);
    }

    // Lives as long as the test object, so the file written in initTestCase stays on disk for all
    // tests.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestOpenConnectParameters)
#include "tst_openconnect_parameters.moc"
