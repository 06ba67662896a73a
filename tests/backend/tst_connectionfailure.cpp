/*
 * Tests ConnectionFailure, which holds a failure's cause word, where it happened (such as "UDP
 * 1194") and any text from the server, and the parsers that build one from engine output:
 * OpenVpnFailureLog for log lines and password replies, OpenConnectProgress for progress and end
 * texts, and EnginePeer, which can put the blame on a proxy or a local transport instead of the
 * server. Each case feeds a literal engine text or cause and compares the cause, the place, the
 * refusal flags or the sentence the user reads. describe gives the bare sentence, and retryText
 * and stopMessage wrap it.
 */
#include "core/ConnectionFailure.h"
#include "openconnect/OpenConnectProgress.h"
#include "openvpn/EnginePeer.h"
#include "openvpn/OpenVpnFailureLog.h"

#include <QtTest>

// What the user reads for each cause the engines report, and which engine
// messages name which cause.
class TestConnectionFailure : public QObject
{
    Q_OBJECT

private slots:
    void describe_data()
    {
        // cause is the word the failure holds, where the protocol and port, serverText the
        // server's own words, and sentence what describe must return.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("serverText");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("certificate") << "certificate"
                                     << "UDP 1194"
                                     << ""
                                     << "the server's certificate is not trusted";
        QTest::newRow("expired certificate") << "certificate-expired"
                                             << "UDP 1194"
                                             << ""
                                             << "the server's certificate has expired";
        // Where is added only to causes that name a place: this and the next row differ only in
        // where, and only the sentence with one names the port.
        QTest::newRow("no answer, where known") << "no-answer"
                                                << "UDP 1194"
                                                << ""
                                                << "no answer from the server on UDP 1194";
        QTest::newRow("no answer, where unknown") << "no-answer"
                                                  << ""
                                                  << ""
                                                  << "no answer from the server";
        QTest::newRow("refused") << "refused"
                                 << "TCP 443"
                                 << ""
                                 << "the server refused the connection on TCP 443";
        // An engine state word works as a cause directly and gets its own sentence.
        QTest::newRow("state word") << "tls-error"
                                    << ""
                                    << ""
                                    << "the secure channel to the server could not be set up";
        QTest::newRow("outage") << "ping-restart"
                                << ""
                                << ""
                                << "the server stopped answering";
        QTest::newRow("plain refusal") << "auth-failure"
                                       << ""
                                       << ""
                                       << "the server refused the login";
        // With server text an auth-failure no longer names the login: the sentence quotes the
        // server's words after "refused the connection".
        QTest::newRow("server's reason")
            << "auth-failure"
            << ""
            << "Data channel cipher negotiation failed (no shared cipher)"
            << "the server refused the connection: Data channel cipher negotiation failed (no shared cipher)";
        QTest::newRow("temporary refusal")
            << "auth-temporary"
            << ""
            << "The server is busy, please try again later"
            << "the server temporarily refused the connection: The server is busy, please try again later";
        // Without server words the temporary refusal ends at its own phrase, with no colon left
        // dangling.
        QTest::newRow("temporary refusal without words") << "auth-temporary"
                                                         << ""
                                                         << ""
                                                         << "the server temporarily refused the connection";
        QTest::newRow("server ended the session") << "server-pushed-halt"
                                                  << ""
                                                  << ""
                                                  << "the server ended the connection";
        QTest::newRow("the session lost") << "reconnect-failed"
                                          << ""
                                          << ""
                                          << "the connection to the server was lost and could not be restored";
        QTest::newRow("the client logs in again") << "new-login"
                                                  << ""
                                                  << ""
                                                  << "the server no longer knew the session, logging in again";
        // A where is given but the sentence leaves it out, so a place is added only to the causes
        // that use one.
        QTest::newRow("login approved too late") << "no-push-reply"
                                                 << "TCP 443"
                                                 << ""
                                                 << "the server did not send the connection's settings in time";
        // Plain words too; the word itself goes to the log.
        QTest::newRow("unknown word") << "sigusr1-custom"
                                      << "UDP 1194"
                                      << ""
                                      << "the connection was interrupted";
    }

    // Every reason OpenVPN 2.6 gives for a restart or an exit (its RECONNECTING
    // and EXITING states carry it; a signal without a reason by its name) has
    // a sentence of its own, none of them the engine's word: the one that
    // says what that reason means, not another reason's.
    void everyEngineCauseHasASentence_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("sentence");
        // Each cause is the engine's own reason text and also names its row, so a failing row
        // shows which reason lacks a sentence.
        const struct
        {
            const char *cause;
            const char *sentence;
        } causes[] = {
            {"Could not determine IPv4/IPv6 protocol", "the server's address could not be used"},
            {"HTTP proxy error", "the HTTP proxy did not pass the connection on"},
            {"Offending option received from server", "the server sent a setting that could not be applied"},
            {"Preresolving failed", "the server's name could not be resolved"},
            {"SIGHUP", "the connection was restarted"},
            {"SIGINT", "the connection was stopped"},
            {"SIGTERM", "the connection was stopped"},
            {"SIGUSR1", "the connection was restarted"},
            {"auth-control-exit", "the server's login check ended the connection"},
            {"auth-failure", "the server refused the login"},
            {"auth-failure (auth-token)", "the server no longer accepts the session's token"},
            {"auth-temp-failure (server temporary reject)", "the server temporarily refused the connection"},
            {"close_context", "the connection was restarted"},
            {"close_context usr1 to hup", "the connection was restarted"},
            {"connection initialisation failed", "the connection could not be set up"},
            {"connection-failed", "the server could not be reached"},
            {"connection-reset", "the server closed the connection"},
            {"dco update keys error", "the connection's keys could not be renewed"},
            {"dco-connect-error", "the connection could not be set up"},
            {"dco-connect-timeout", "the connection could not be set up"},
            {"decryption-error", "the data from the server could not be decrypted"},
            {"delayed-exit", "the connection was stopped"},
            {"exit-with-notification", "the connection was stopped"},
            {"inactive", "the connection was idle for too long"},
            {"init_instance", "the connection could not be set up"},
            {"ip-fail", "the tunnel device did not come up"},
            {"management-connect-failed", "the VPN engine lost its link to this program"},
            {"management-disconnect", "the VPN engine lost its link to this program"},
            {"management-exit", "the connection was stopped"},
            {"network-unreachable", "the network is unreachable"},
            {"no-push-reply", "the server did not send the connection's settings in time"},
            {"ping-exit", "the server stopped answering"},
            {"ping-restart", "the server stopped answering"},
            {"port-share-redirect", "the connection was passed to another server"},
            {"private-key-password-failure", "the password of the private key was not accepted"},
            {"process-push-msg-failed", "the settings the server sent could not be applied"},
            {"remote-exit", "the server ended the connection"},
            {"server-pushed-connection-reset", "the server asked for a new connection"},
            {"server-pushed-halt", "the server ended the connection"},
            {"server_poll", "the server did not answer in time"},
            {"session-timeout", "the connection reached its time limit"},
            {"socket-undefined", "the connection to the server could not be opened"},
            {"socks-error", "the SOCKS proxy did not pass the connection on"},
            {"socks-resolve-failure", "the SOCKS proxy could not resolve the server's name"},
            {"tls-error", "the secure channel to the server could not be set up"},
            {"tun-abort", "the tunnel device failed"},
            {"tun-stop", "the tunnel device was closed"},
        };
        for (const auto &row : causes)
            QTest::newRow(row.cause) << QString::fromLatin1(row.cause) << QString::fromLatin1(row.sentence);
    }

    void everyEngineCauseHasASentence()
    {
        QFETCH(QString, cause);
        QFETCH(QString, sentence);
        // Bare cause, no where and no server text, so only the cause decides the sentence.
        QCOMPARE(ConnectionFailure(cause).describe(), sentence);
        // A sentence equal to an unknown word's would mean the cause fell through to the generic
        // one, as SIGHUP would if only "the connection was interrupted" came back.
        QVERIFY2(sentence != ConnectionFailure(QStringLiteral("no-such-word")).describe(), qPrintable(sentence));
        // The sentence may not contain its cause in any case, so the engine's word never reaches
        // the user; "tls-error" reads as "the secure channel to the server could not be set up".
        QVERIFY2(!sentence.contains(cause, Qt::CaseInsensitive), qPrintable(sentence));
        // Lower case at the start and no full stop at the end, because retryText and stopMessage
        // put the sentence after their own prefix and stopMessage adds the stop.
        QVERIFY2(sentence.at(0).isLower() && !sentence.endsWith('.'), qPrintable(sentence));
    }
    void describe()
    {
        QFETCH(QString, cause);
        QFETCH(QString, where);
        QFETCH(QString, serverText);
        QFETCH(QString, sentence);
        // Built with all three parts, so where and serverText reach the sentence as each row
        // expects.
        const ConnectionFailure failure(cause, where, serverText);
        QCOMPARE(failure.describe(), sentence);
        // Both wrappers reuse the sentence: the refused row gives "Reconnecting: the server
        // refused the connection on TCP 443" and "Could not connect: the server refused the
        // connection on TCP 443."
        QCOMPARE(failure.retryText(), "Reconnecting: " + sentence);
        QCOMPARE(failure.stopMessage(), "Could not connect: " + sentence + ".");
    }

    // What the user reads when the engine's first peer fails it: the
    // server, the user's proxy, or a stealth transport on this computer. The
    // engine's words are a log line of its own ("TCP: ...") or the cause of
    // its restart; a transport that could not be started again is the
    // client's own word.
    void theFailingPeerIsNamed_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("notice");
        // %1 takes host:port as the engine writes it, with an IPv6 host unbracketed, as
        // "2001:db8::1:1080" below; the notice must bracket it.
        const QString refused = QStringLiteral("TCP: connect to [AF_INET]%1 failed: Connection refused");
        QTest::newRow("server refuses") << "server" << refused.arg("198.51.100.3:443")
                                        << "Could not connect: the server refused the connection on TCP 443.";
        // Refused by the proxy the user set, the notice names the proxy's address and port instead
        // of the server's protocol and port.
        QTest::newRow("proxy refuses") << "proxy 192.0.2.1 1081" << refused.arg("192.0.2.1:1081")
                                       << "Could not connect: the proxy at 192.0.2.1:1081 refused the connection.";
        QTest::newRow("IPv6 proxy refuses") << "proxy 2001:db8::1 1080" << refused.arg("2001:db8::1:1080")
                                            << "Could not connect: the proxy at [2001:db8::1]:1080 refused the "
                                               "connection.";
        // A timed-out connect to the proxy is told as no answer from the proxy, the same split as
        // refused or no-answer for the server.
        QTest::newRow("proxy silent") << "proxy 192.0.2.1 8888"
                                      << "TCP: connect to [AF_INET]192.0.2.1:8888 failed: Connection timed out"
                                      << "Could not connect: no answer from the proxy at 192.0.2.1:8888.";
        // A restart cause rather than a log line; with a proxy first in line the HTTP proxy
        // sentence stands unchanged.
        QTest::newRow("HTTP proxy asks for credentials") << "proxy 192.0.2.1 8888"
                                                         << "HTTP proxy error"
                                                         << "Could not connect: the HTTP proxy did not pass the "
                                                            "connection on.";
        QTest::newRow("SOCKS proxy asks for credentials") << "proxy 192.0.2.1 1080"
                                                          << "socks-error"
                                                          << "Could not connect: the SOCKS proxy did not pass the "
                                                             "connection on.";
        QTest::newRow("dead ss-local") << "ss-local" << refused.arg("127.0.0.1:15000")
                                       << "Could not connect: ss-local on this computer refused the connection.";
        QTest::newRow("dead stunnel") << "STunnel" << refused.arg("127.0.0.1:15000")
                                      << "Could not connect: STunnel on this computer refused the connection.";
        // The client's own word for a transport that ended; the peer's name is passed as its
        // where, and the notice says it stopped and could not be started again.
        QTest::newRow("ss-local not started again")
            << "ss-local" << ConnectionFailure::LOCAL_TRANSPORT_ENDED
            << "Could not connect: ss-local on this computer stopped and could not be started again.";
    }

    void theFailingPeerIsNamed()
    {
        QFETCH(QString, peer);
        QFETCH(QString, engine);
        QFETCH(QString, notice);
        // The peer column is "server", "proxy host port" or a transport's name.
        const QStringList words = peer.split(' ');
        // "server" gives a default EnginePeer; a proxy takes host and port as separate strings,
        // and the transport flag is true only for ss-local.
        const EnginePeer first = words.first() == "server"  ? EnginePeer()
                                 : words.first() == "proxy" ? EnginePeer::proxy(words.at(1), words.at(2))
                                                            : EnginePeer::localTransport(peer, peer == "ss-local");
        // The text is parsed first as a log line with where "TCP 443"; told lets the first peer
        // rewrite the failure so its own name and address are used.
        ConnectionFailure failure = first.told(OpenVpnFailureLog::fromLogMessage(engine, "TCP 443"));
        // A text that is no recognised log line, such as "socks-error" or LOCAL_TRANSPORT_ENDED,
        // is taken as a restart cause instead, told to the same peer.
        if (failure.isNull())
            failure =
                first.told(ConnectionFailure(engine, engine == ConnectionFailure::LOCAL_TRANSPORT_ENDED ? peer : ""));
        QCOMPARE(failure.stopMessage(), notice);
    }

    // A server text ending in a full stop does not get a second one.
    void stopMessageEndsOnce()
    {
        // The server's "Account disabled." already ends in a stop, so stopMessage adds none.
        QCOMPARE(ConnectionFailure("auth-failure", "", "Account disabled.").stopMessage(),
                 QString("Could not connect: the server refused the connection: Account disabled."));
    }

    // Whether the user is asked to answer a refused login, or the server's
    // reason stands whatever the user types: told by the engine's forms,
    // never by the words of the server's sentence.
    void refusal_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("serverText");
        QTest::addColumn<bool>("forTheUser");
        QTest::addColumn<bool>("serverReason");
        // forTheUser asks the user to answer again, serverReason means the server's words stand
        // whatever is typed; a refused login is one or the other.
        QTest::newRow("plain refusal") << "auth-failure"
                                       << "" << true << false;
        QTest::newRow("session token") << "auth-failure (auth-token)"
                                       << "" << true << false;
        QTest::newRow("the server's question") << "auth-challenge"
                                               << "Please enter token PIN" << true << false;
        // The server's words mention the login, yet a plain auth-failure form with text still
        // makes them the server's reason and no question for the user.
        QTest::newRow("reason naming the login") << "auth-failure"
                                                 << "too many login attempts from your address" << false << true;
        QTest::newRow("reason naming the password") << "auth-failure"
                                                    << "Wrong Password" << false << true;
        QTest::newRow("reason naming a token") << "auth-failure"
                                               << "token reuse detected" << false << true;
        QTest::newRow("no shared cipher")
            << "auth-failure"
            << "Data channel cipher negotiation failed (no shared cipher)" << false << true;
        // A temporary refusal is neither kind, so it does not count as a refused login and the
        // user is not asked again.
        QTest::newRow("temporary refusal") << "auth-temporary"
                                           << "The server is busy" << false << false;
        // Causes outside the login refusals set no flag.
        QTest::newRow("not a refusal") << "tls-error"
                                       << "" << false << false;
        QTest::newRow("certificate") << "certificate"
                                     << "" << false << false;
    }
    void refusal()
    {
        QFETCH(QString, cause);
        QFETCH(QString, serverText);
        QFETCH(bool, forTheUser);
        QFETCH(bool, serverReason);
        const ConnectionFailure failure(cause, QString(), serverText);
        QCOMPARE(failure.isForTheUser(), forTheUser);
        QCOMPARE(failure.hasServerReason(), serverReason);
        // On every row a refused login is exactly the union of the two flags.
        QCOMPARE(failure.isRefusedLogin(), forTheUser || serverReason);
    }

    void sameFailure()
    {
        // Equal cause and where compare equal; a different where or different server text makes
        // two failures unequal.
        QCOMPARE(ConnectionFailure("no-answer", "UDP 1194"), ConnectionFailure("no-answer", "UDP 1194"));
        QVERIFY(ConnectionFailure("no-answer", "UDP 1194") != ConnectionFailure("no-answer", "TCP 443"));
        QVERIFY(ConnectionFailure("auth-failure", "", "a") != ConnectionFailure("auth-failure", "", "b"));
        // The default failure is the null one, which parsers return for text that names no cause.
        QVERIFY(ConnectionFailure().isNull());
    }

    // The engine's own log texts (as it writes them), each with its cause.
    void openVpnLog_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("cause");
        // A chain fault at depth 1 is told as an untrusted certificate.
        QTest::newRow("chain not trusted")
            << "VERIFY ERROR: depth=1, error=self-signed certificate in certificate chain: CN=Other CA, serial=1"
            << "certificate";
        // Only an expired certificate at depth 0, the server's own, gets the expired cause; the
        // depth-1 row below does not.
        QTest::newRow("server's certificate expired")
            << "VERIFY ERROR: depth=0, error=certificate has expired: CN=server, serial=4660"
            << "certificate-expired";
        // The authority's copy the client holds is out of date, not the server's.
        QTest::newRow("authority expired") << "VERIFY ERROR: depth=1, error=certificate has expired: CN=Orval Lab CA"
                                           << "certificate";
        // Not yet valid at depth 0 still gives the plain certificate cause; only expiry is told
        // apart.
        QTest::newRow("server's certificate not yet valid")
            << "VERIFY ERROR: depth=0, error=certificate is not yet valid: CN=server, serial=4660"
            << "certificate";
        QTest::newRow("name check") << "VERIFY X509NAME ERROR: CN=server, must be vpn.example"
                                    << "certificate";
        // The TLS library's summary line alone names the certificate cause; certificateSummary
        // shows when it does not.
        QTest::newRow("library text") << "OpenSSL: error:0A000086:SSL routines::certificate verify failed:"
                                      << "certificate";
        // A refused UDP read is told as no answer, unlike the TCP refusal below, which gives
        // "refused".
        QTest::newRow("udp port closed") << "read UDPv4 [ECONNREFUSED]: Connection refused (fd=3,code=111)"
                                         << "no-answer";
        QTest::newRow("udp host unreachable") << "read UDPv4 [EHOSTUNREACH]: No route to host (fd=3,code=113)"
                                              << "no-answer";
        // The TLS deadline has its own cause, separate from tls-error.
        QTest::newRow("tls deadline")
            << "TLS Error: TLS key negotiation failed to occur within 60 seconds (check your network connectivity)"
            << "tls-timeout";
        QTest::newRow("tcp refused") << "TCP: connect to [AF_INET]198.51.100.99:443 failed: Connection refused"
                                     << "refused";
        // A TCP connect with no route is no answer rather than a refusal.
        QTest::newRow("tcp no route") << "TCP: connect to [AF_INET]198.51.100.99:443 failed: No route to host"
                                      << "no-answer";
        QTest::newRow("name look-up")
            << "RESOLVE: Cannot resolve host address: vpn.example:1194 (Name or service not known)"
            << "resolve";
        // Lines that only follow the cause, or say nothing of one.
        QTest::newRow("handshake summary") << "TLS Error: TLS handshake failed"
                                           << "";
        QTest::newRow("restart notice") << "SIGUSR1[soft,tls-error] received, process restarting"
                                        << "";
        // "VERIFY ERROR" in the middle of a line must name no cause.
        QTest::newRow("cause quoted later") << "Note: peer said VERIFY ERROR"
                                            << "";
    }
    void openVpnLog()
    {
        QFETCH(QString, message);
        QFETCH(QString, cause);
        // Every row is parsed with where "UDP 1194".
        const ConnectionFailure failure = OpenVpnFailureLog::fromLogMessage(message, "UDP 1194");
        QCOMPARE(failure.cause(), cause);
        // Where is kept only when a cause was found; a line naming none leaves it empty.
        QCOMPARE(failure.where(), cause.isEmpty() ? QString() : QString("UDP 1194"));
    }

    // The library's summary line follows the engine's own check: it does not
    // replace the cause that check named, but names one on its own.
    void certificateSummary_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("cause");
        // After an earlier certificate cause the summary line names none, so the more exact cause
        // already reported stands.
        QTest::newRow("after an expired certificate") << "certificate-expired"
                                                      << "";
        QTest::newRow("after an untrusted one") << "certificate"
                                                << "";
        QTest::newRow("alone") << ""
                               << "certificate";
        // After a cause of another kind the summary still names the certificate cause.
        QTest::newRow("after another cause") << "no-answer"
                                             << "certificate";
    }
    void certificateSummary()
    {
        QFETCH(QString, reported);
        QFETCH(QString, cause);
        // reported is the failure already named earlier in the same attempt, or the null failure
        // when there was none.
        const ConnectionFailure before = reported.isEmpty() ? ConnectionFailure() : ConnectionFailure(reported);
        QCOMPARE(OpenVpnFailureLog::fromLogMessage(
                     "OpenSSL: error:0A000086:SSL routines::certificate verify failed:", "UDP 1194", before)
                     .cause(),
                 cause);
    }

    void verificationFailed_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("serverText");
        // The management interface's password reply; the quoted text in brackets is the server's
        // reason and becomes the server text.
        QTest::newRow("with reason")
            << ">PASSWORD:Verification Failed: 'Auth' ['Data channel cipher negotiation failed (no shared cipher)']"
            << "auth-failure"
            << "Data channel cipher negotiation failed (no shared cipher)";
        QTest::newRow("reason naming the login")
            << ">PASSWORD:Verification Failed: 'Auth' ['too many login attempts from your address']"
            << "auth-failure"
            << "too many login attempts from your address";
        // The challenge form gives auth-challenge, and only its closing prompt, "Please enter
        // token PIN: 6 digits", is kept as server text.
        QTest::newRow("challenge")
            << ">PASSWORD:Verification Failed: 'Auth' ['CRV1:R,E:Om01u7Fh4LrGBS7uh0SWmzwabUiGiW6l:Y3Ix:Please enter "
               "token PIN: 6 digits']"
            << "auth-challenge"
            << "Please enter token PIN: 6 digits";
        // The SESSION form counts as a challenge as well, with its prefix stripped.
        QTest::newRow("session ended") << ">PASSWORD:Verification Failed: 'Auth' ['SESSION: token expired']"
                                       << "auth-challenge"
                                       << "token expired";
        // The form's word elsewhere in a sentence is the server's reason.
        QTest::newRow("form word inside the reason")
            << ">PASSWORD:Verification Failed: 'Auth' ['no new SESSION: server full']"
            << "auth-failure"
            << "no new SESSION: server full";
        // The engine's form of a temporary refusal: the server's words
        // without it, flags or not.
        QTest::newRow("temporary, with back-off")
            << ">PASSWORD:Verification Failed: 'Auth' ['TEMP[backoff 30]: The server is busy, please try again later']"
            << "auth-temporary"
            << "The server is busy, please try again later";
        QTest::newRow("temporary, several flags")
            << ">PASSWORD:Verification Failed: 'Auth' ['TEMP[backoff 5,advance addr]:maintenance']"
            << "auth-temporary"
            << "maintenance";
        // Without flags the text after "TEMP:" is trimmed, so " try later" comes back as "try
        // later".
        QTest::newRow("temporary, no flags") << ">PASSWORD:Verification Failed: 'Auth' ['TEMP: try later']"
                                             << "auth-temporary"
                                             << "try later";
        // A bare TEMP is still a temporary refusal, with empty server text.
        QTest::newRow("temporary, bare") << ">PASSWORD:Verification Failed: 'Auth' ['TEMP']"
                                         << "auth-temporary"
                                         << "";
        // TEMP inside the sentence, not at its start, leaves a plain auth-failure with the text
        // whole.
        QTest::newRow("temporary word inside the reason")
            << ">PASSWORD:Verification Failed: 'Auth' ['no TEMP accounts']"
            << "auth-failure"
            << "no TEMP accounts";
        // No bracketed reason, an empty reason or one with no closing quote and bracket all give
        // the null failure.
        QTest::newRow("plain") << ">PASSWORD:Verification Failed: 'Auth'"
                               << ""
                               << "";
        QTest::newRow("empty reason") << ">PASSWORD:Verification Failed: 'Auth' ['']"
                                      << ""
                                      << "";
        QTest::newRow("unterminated") << ">PASSWORD:Verification Failed: 'Auth' ['half"
                                      << ""
                                      << "";
    }
    void verificationFailed()
    {
        QFETCH(QString, line);
        QFETCH(QString, cause);
        QFETCH(QString, serverText);
        const ConnectionFailure failure = OpenVpnFailureLog::fromVerificationFailed(line);
        QCOMPARE(failure.cause(), cause);
        QCOMPARE(failure.serverText(), serverText);
    }

    void where_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("where");
        // Protocol names with an address family or role suffix, in any case, reduce to UDP or TCP
        // with the port: "tcp-client" gives "TCP 1194".
        QTest::newRow("udp") << "udp"
                             << "UDP 1194";
        QTest::newRow("udp4") << "udp4"
                              << "UDP 1194";
        QTest::newRow("tcp client") << "tcp-client"
                                    << "TCP 1194";
        QTest::newRow("tcp6") << "TCP6"
                              << "TCP 1194";
    }
    void where()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, where);
        QCOMPARE(OpenVpnFailureLog::where(protocol, 1194), where);
    }

    void openConnectProgress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("where");
        // A trailing newline is allowed in the text, and where comes from the port after the last
        // colon.
        QTest::newRow("refused") << "Failed to connect to 198.51.100.7:4443: Connection refused\n"
                                 << "refused"
                                 << "TCP 4443";
        QTest::newRow("no route") << "Failed to connect to 198.51.100.7:4443: No route to host"
                                  << "no-answer"
                                  << "TCP 4443";
        // A bracketed IPv6 host still yields its port, 443.
        QTest::newRow("ipv6 host") << "Failed to connect to [2001:db8::7]:443: Connection timed out"
                                   << "no-answer"
                                   << "TCP 443";
        // A failed name look-up names no port, so where stays empty.
        QTest::newRow("name look-up") << "getaddrinfo failed for host 'vpn.example': Name or service not known"
                                      << "resolve"
                                      << "";
        QTest::newRow("summary") << "Failed to open HTTPS connection to 198.51.100.7"
                                 << ""
                                 << "";
        // A connect failure for another reason names no cause, yet still counts as error text
        // below.
        QTest::newRow("other reason") << "Failed to connect to 198.51.100.7:4443: Permission denied"
                                      << ""
                                      << "";
    }
    void openConnectProgress()
    {
        QFETCH(QString, text);
        QFETCH(QString, cause);
        QFETCH(QString, where);
        const ConnectionFailure failure = OpenConnectProgress::failureOf(text);
        QCOMPARE(failure.cause(), cause);
        QCOMPARE(failure.where(), where);
        // Every row, including those with no cause, must count as error text once trimmed.
        QVERIFY(OpenConnectProgress::isErrorText(text.trimmed()));
    }

    // The last error text of an OpenConnect engine that ended, as the user
    // reads it at the end.
    void openConnectEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("notice");
        QTest::newRow("named cause") << "Failed to connect to 198.51.100.7:4443: Connection refused"
                                     << "Could not connect: the server refused the connection on TCP 4443.";
        // The summary line that names no cause in progress parsing ends as "could not be reached"
        // when it is the engine's last text.
        QTest::newRow("summary") << "Failed to open HTTPS connection to 198.51.100.7"
                                 << "Could not connect: the server could not be reached.";
        QTest::newRow("lost, not restored") << "Reconnect failed"
                                            << "Could not connect: the connection to the server was lost and could "
                                               "not be restored.";
        // Any other last text ends with the generic sentence an unknown word gets.
        QTest::newRow("any other text") << "Failed to write to TLS/DTLS socket: Broken pipe"
                                        << "Could not connect: the connection was interrupted.";
    }

    void openConnectEnd()
    {
        QFETCH(QString, text);
        QFETCH(QString, notice);
        QCOMPARE(OpenConnectProgress::endOf(text).stopMessage(), notice);
    }

    void openConnectCertificate_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("cause");
        // Both TLS libraries' words for expiry give certificate-expired; every other reason, and
        // an empty one, gives the plain certificate cause.
        QTest::newRow("expired") << "certificate expired"
                                 << "certificate-expired";
        QTest::newRow("expired, the other TLS library's words") << "certificate has expired"
                                                                << "certificate-expired";
        QTest::newRow("another authority") << "signer not found"
                                           << "certificate";
        QTest::newRow("another server's name") << "certificate does not match hostname"
                                               << "certificate";
        QTest::newRow("not yet valid") << "certificate not yet activated"
                                       << "certificate";
        QTest::newRow("revoked") << "certificate revoked"
                                 << "certificate";
        QTest::newRow("no reason") << ""
                                   << "certificate";
    }
    void openConnectCertificate()
    {
        QFETCH(QString, reason);
        QFETCH(QString, cause);
        const ConnectionFailure failure = OpenConnectProgress::certificateFailureOf(reason);
        QCOMPARE(failure.cause(), cause);
        // A certificate failure from OpenConnect carries no where.
        QCOMPARE(failure.where(), QString());
    }
};

QTEST_GUILESS_MAIN(TestConnectionFailure)
#include "tst_connectionfailure.moc"
