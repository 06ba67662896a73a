/*
 * Checks how CipherHandler reports the control and data channels to a VpnStateTracker, and how it
 * changes the remote's port. It also checks what it adds to the engine command, plus the TLS
 * version text on its own. RecordingStateTracker keeps only the cipher reports, as trimmed
 * strings, so each test compares the exact sequence of reports. A handler is built from a cipher
 * configuration, the tracker and a protocol constant; only the OPENVPN and OPENCONNECT constants
 * produce reports.
 */
#include "RecordingConnectionLife.h"
#include "RecordingOsAbstraction.h"
#include "backend/CipherHandler.h"
#include "backend/OpenVpnConfigTls.h"
#include "core/Remote.h"
#include "core/VpnStateTracker.h"
#include "openvpn/OpenVpnCommand.h"

#include <QtTest>

class RecordingStateTracker : public VpnStateTracker
{
public:
    void updateState(const QString &, const QString &, const QString &, const QString &) override {}
    void tlsCipherChanged(bool isPfs, const QString &tlsVersion, const QString &cipherInfo) override
    {
        // trimmed drops the trailing space left by an empty cipherInfo: "pfs v1.2 " becomes "pfs
        // v1.2".
        reports << QStringLiteral("%1 %2 %3").arg(isPfs ? "pfs" : "no-pfs", tlsVersion, cipherInfo).trimmed();
    }
    // An empty data cipher is recorded as plain "data".
    void dataCipherChanged(const QString &cipher) override { reports << ("data " + cipher).trimmed(); }
    void updateFailure(const ConnectionFailure &) override {}
    void updateWaitingFor(const QString &) override {}
    ConnectionLife &life() override { return m_life; }
    void clearDetectedPublicIp() override {}
    void updatedDetectedPublicIp(VpnConnectionState::PublicIpDetectionState, QHostAddress, int) override {}

    QStringList reports;

private:
    RecordingConnectionLife m_life;
};

class TestCipherHandler : public QObject
{
    Q_OBJECT

    static BackendOpenVPNConfigCipher cipher(int port = 443)
    {
        // Port 443 by default and SHA256 as the second field; the other strings stay empty.
        return BackendOpenVPNConfigCipher("AES-256-GCM", port, "SHA256", "", "", "", "", 0);
    }

private slots:
    void controlChannelReport_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("tls");
        QTest::addColumn<QString>("cipherText");
        QTest::addColumn<QString>("report");
        const int ovpn = CipherHandler::OPENVPN;
        const int oc = CipherHandler::OPENCONNECT;
        // For OpenVPN an ECDHE suite counts as forward secret, and no cipher info follows the
        // version.
        QTest::newRow("openvpn ecdhe") << ovpn << "TLSv1.2"
                                       << "ECDHE-RSA-AES256-GCM-SHA384"
                                       << "pfs v1.2";
        QTest::newRow("openvpn static rsa") << ovpn << "TLSv1.2"
                                            << "AES256-SHA"
                                            << "no-pfs v1.2";
        // A lower-case "dhe" prefix is not recognised, so the match on the key exchange is
        // case-sensitive.
        QTest::newRow("openvpn lower-case dhe") << ovpn << "TLSv1.2"
                                                << "dhe-RSA-AES256-SHA"
                                                << "no-pfs v1.2";
        // A TLS 1.3 suite counts as forward secret even though its name has no DHE or ECDHE part.
        QTest::newRow("openvpn tls 1.3 suite") << ovpn << "TLSv1.3"
                                               << "TLS_AES_256_GCM_SHA384"
                                               << "pfs v1.3";
        // A version outside the TLSv prefix is shown as "n/a".
        QTest::newRow("ssl version") << ovpn << "SSLv3"
                                     << "AES256-SHA"
                                     << "no-pfs n/a";
        // For OpenConnect the key-exchange prefix is cut from the suite and sent as cipher info:
        // "DHE-RSA-AES128-SHA" becomes "RSA-AES128-SHA", and "ECDHE-ECDSA-…" becomes "ECDSA-…".
        QTest::newRow("openconnect dhe") << oc << "TLSv1.2"
                                         << "DHE-RSA-AES128-SHA"
                                         << "pfs v1.2 RSA-AES128-SHA";
        QTest::newRow("openconnect ecdhe") << oc << "TLSv1.2"
                                           << "ECDHE-ECDSA-AES256-GCM-SHA384"
                                           << "pfs v1.2 ECDSA-AES256-GCM-SHA384";
        // Without a DHE prefix the report has no forward secrecy and no cipher info.
        QTest::newRow("openconnect plain") << oc << "TLSv1.2"
                                           << "AES128-SHA"
                                           << "no-pfs v1.2";
        QTest::newRow("openconnect tls 1.3") << oc << "TLSv1.3"
                                             << "AES_256_GCM"
                                             << "pfs v1.3";
    }
    void controlChannelReport()
    {
        QFETCH(int, protocol);
        QFETCH(QString, tls);
        QFETCH(QString, cipherText);
        QFETCH(QString, report);
        RecordingStateTracker tracker;
        CipherHandler handler(cipher(), tracker, protocol);
        handler.onControlChannel(tls, cipherText);
        QCOMPARE(tracker.reports, QStringList {report});
    }

    void unexpectedProtocolReportsNothing()
    {
        RecordingStateTracker tracker;
        // Protocol 7 matches neither constant, so the handler stays silent.
        CipherHandler handler(cipher(), tracker, 7);
        handler.onControlChannel("TLSv1.2", "ECDHE-RSA-AES256-GCM-SHA384");
        QVERIFY(tracker.reports.isEmpty());
    }

    // A new attempt forgets the channels of the one before: what the status
    // page shows comes from the engine's next words.
    void connectingAndReconnectingReset()
    {
        RecordingStateTracker tracker;
        CipherHandler handler(cipher(), tracker, CipherHandler::OPENVPN);
        handler.onState(OpenVpnStateConnecting(OpenVpnGenericState("CONNECTING", OpenVpnState::CONNECTING)));
        handler.onControlChannel("TLSv1.2", "ECDHE-RSA-AES256-GCM-SHA384");
        handler.onDataChannel("CHACHA20-POLY1305");
        handler.onState(OpenVpnStateReconnecting("ping-restart"));
        handler.onState(OpenVpnStateConnected("SUCCESS", "10.8.0.6", "192.0.2.1"));
        // Connecting resets to "no-pfs n/a" and "data". Then come the control and data reports,
        // and the reconnect resets once more. The connected state adds nothing, which leaves six
        // entries.
        QCOMPARE(tracker.reports,
                 (QStringList {"no-pfs n/a", "data", "pfs v1.2", "data CHACHA20-POLY1305", "no-pfs n/a", "data"}));
    }

    void remotePortFollowsAValidCipher_data()
    {
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("cipherPort");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("modified");
        // A valid cipher moves the remote to its own port; when the port is already the same, the
        // remote is not marked modified. A default-constructed cipher is invalid and leaves port
        // 1194 untouched.
        QTest::newRow("other port") << true << 443 << 443 << true;
        QTest::newRow("same port") << true << 1194 << 1194 << false;
        QTest::newRow("invalid cipher") << false << 443 << 1194 << false;
    }
    void remotePortFollowsAValidCipher()
    {
        QFETCH(bool, valid);
        QFETCH(int, cipherPort);
        RecordingStateTracker tracker;
        CipherHandler handler(valid ? cipher(cipherPort) : BackendOpenVPNConfigCipher(), tracker,
                              CipherHandler::OPENVPN);
        Remote remote("vpn.example.net", 1194, "udp");
        handler.onRemote(remote);
        QTEST(remote.getPort(), "port");
        QTEST(remote.isModified(), "modified");
    }

    void preparedCommandCarriesTheCipherAndTheRemoteQuery()
    {
        RecordingStateTracker tracker;
        RecordingOsAbstraction os;
        CipherHandler handler(cipher(), tracker, CipherHandler::OPENVPN);
        OpenVpnCommand command(os, QFileInfo("/tmp/a.ovpn"), "/run/m");
        handler.onOpenVpnPrepareArguments(command);
        const QStringList arguments = command.getArgumentsMacOSX();
        // Index 5 is the remote-query flag. Indices 7 to 12 hold the cipher name and the five
        // string fields that follow the port, in constructor order.
        QCOMPARE(arguments.at(5), QStringLiteral("true"));
        QCOMPARE(arguments.mid(7, 6), (QStringList {"AES-256-GCM", "SHA256", "", "", "", ""}));
    }

    void tlsVersionText_data()
    {
        QTest::addColumn<QString>("tls");
        QTest::addColumn<QString>("version");
        // Only the exact "TLSv" prefix is cut: "TLSv1.2" gives "v1.2", while an empty or
        // lower-case "tlsv1.2" gives "n/a".
        QTest::newRow("1.2") << "TLSv1.2"
                             << "v1.2";
        QTest::newRow("empty") << ""
                               << "n/a";
        QTest::newRow("lower case") << "tlsv1.2"
                                    << "n/a";
    }
    void tlsVersionText()
    {
        QFETCH(QString, tls);
        QTEST(OpenVpnConfigTls(tls).getTlsVersion(), "version");
    }
};

QTEST_GUILESS_MAIN(TestCipherHandler)
#include "tst_cipherhandler.moc"
