#include "../backend/FakeConnectionParameters.h"
#include "HandlerEvents.h"
#include "RecordingEngineControls.h"
#include "RecordingFrontendLog.h"
#include "RecordingOsAbstraction.h"
#include "RecordingStateTracker.h"

#include "backend/CredentialsHandler.h"
#include "backend/DnsHandler.h"
#include "backend/InternetKillSwitchHandler.h"
#include "core/ConnectionFailure.h"
#include "openvpn/PushedOptions.h"
#include "prefs/DnsPreferenceAction.h"
#include "prefs/Settings.h"
#include "system/ConnectionNameServers.h"
#include "system/DnsStack.h"
#include "system/DnsStages.h"
#include "system/OutsideDnsBlokerAbstract.h"
#include "websvc/CredentialsStore.h"

#include <QtTest>

namespace {

// The life of a connection whose end is not held.
RecordingConnectionLife NOT_HELD;

// Each call makes a new FakeConnectionParameters owned by the returned shared pointer.
QSharedPointer<ConnectionParameters> parameters()
{
    return QSharedPointer<ConnectionParameters>(new FakeConnectionParameters());
}

PushedOptions pushedDns(const QStringList &servers)
{
    PushedOptions options;
    options.setUpDown(QStringLiteral("UP"));
    int index = 1;
    for (const QString &server : servers)
        options.addOption(QStringLiteral("foreign_option_%1=dhcp-option DNS %2").arg(index++).arg(server));
    return options;
}

DnsPreferenceAction actionNamed(const QString &name)
{
    if (name == QLatin1String("NONE"))
        return DnsPreferenceAction::getDnsPreferenceActionNone();
    if (name == QLatin1String("PUSHED"))
        return DnsPreferenceAction::getDnsPreferenceActionPushed();
    if (name == QLatin1String("VPN"))
        return DnsPreferenceAction::getDnsPreferenceActionVpn();
    if (name == QLatin1String("AD_BLOCKING"))
        return DnsPreferenceAction::getDnsPreferenceActionAdBlocking();
    return DnsPreferenceAction::getDnsPreferenceActionCustom(
        DnsListEntry(QStringLiteral("Mine"), QHostAddress("192.0.2.53"), QHostAddress("192.0.2.54"), true));
}

// A platform that does make a blocker, counting the live ones.
class BlockingOsAbstraction : public RecordingOsAbstraction
{
public:
    // Each Blocker adds one to the shared counter when built and takes one away when destroyed, so
    // the counter tells how many the handler still holds.
    struct Blocker : OutsideDnsBlokerAbstract
    {
        explicit Blocker(int &live)
            : live(live)
        {
            ++live;
        }
        ~Blocker() override { --live; }
        int &live;
    };
    // live counts blockers not yet destroyed; made counts every creation, so made minus live is
    // how many have been destroyed.
    int live = 0;
    int made = 0;

    OutsideDnsBlokerAbstract *createOutsideDnsBlocker(const QString &programPath) override
    {
        RecordingOsAbstraction::createOutsideDnsBlocker(programPath);
        ++made;
        // The live counts in the tests show the handler deletes what it is given here; nothing
        // else lowers live.
        return new Blocker(live);
    }
};

QStringList debugLines;

void captureDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Keeps only the debug lines that mention "outside DNS", i.e. the blocking and unblocking
    // reports.
    if (type == QtDebugMsg && message.contains(QLatin1String("outside DNS")))
        debugLines << message;
}

} // namespace

class TestEngineHandlers : public QObject
{
    Q_OBJECT

private slots:
    void internetKillSwitch_data();
    void internetKillSwitch();

    void credentials_data();
    void credentials();
    void credentialsTooLongForTheEngine_data();
    void credentialsTooLongForTheEngine();
    void credentialsAnswerOnlyOnce();
    void credentialsAfterARefusal_data();
    void credentialsAfterARefusal();

    void validNameServers_data();
    void validNameServers();
    void dnsStagesPerAction_data();
    void dnsStagesPerAction();
    void dnsBeforeConnectPerAction_data();
    void dnsBeforeConnectPerAction();
    void dnsBeforeConnect();
    void dnsEndPopsBeforeConnect_data();
    void dnsEndPopsBeforeConnect();
    void dnsBlockingWithoutPlatformBlocker_data();
    void dnsBlockingWithoutPlatformBlocker();
    void dnsBlockerHeldWhileConnected();
};

void TestEngineHandlers::internetKillSwitch_data()
{
    QTest::addColumn<bool>("armAfterFirstConnection");
    QTest::addColumn<bool>("seamless");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("expected");

    // Expected entries carry the recorder's prefix: "os " for the platform and "socket " for the
    // management socket, in the order the calls happened.
    const QString cut = QStringLiteral("os disableKillSwitchInterfaces");
    const QString sigterm = QStringLiteral("socket sendSigTerm");
    // "Armed later" means the kill switch waits for a first connection, so a failure before that
    // cuts nothing.
    QTest::newRow("fails before connecting, armed later")
        << true << true << QStringList {"WAIT", "terminated"} << QStringList {};
    QTest::newRow("fails before connecting, armed at once")
        << false << true << QStringList {"WAIT", "terminated"} << QStringList {cut};
    QTest::newRow("ends after connecting")
        << true << true << QStringList {"CONNECTED", "EXITING", "terminated"} << QStringList {cut};
    // A seamless reconnect keeps the interfaces; otherwise the interfaces are cut first and the
    // engine is then sent SIGTERM.
    QTest::newRow("reconnect, seamless") << true << true << QStringList {"CONNECTED", "RECONNECTING"} << QStringList {};
    QTest::newRow("reconnect, not seamless")
        << true << false << QStringList {"CONNECTED", "RECONNECTING"} << QStringList {cut, sigterm};
    QTest::newRow("reconnect before connecting, armed later")
        << true << false << QStringList {"RECONNECTING"} << QStringList {};
    QTest::newRow("reconnect before connecting, armed at once")
        << false << false << QStringList {"RECONNECTING"} << QStringList {cut, sigterm};
    // EXITING on its own, with no termination, cuts nothing, and the unknown BOGUS state is
    // ignored.
    QTest::newRow("other states do nothing")
        << false << false << QStringList {"CONNECTING", "AUTH", "ASSIGN_IP", "BOGUS", "EXITING"} << QStringList {};
}

void TestEngineHandlers::internetKillSwitch()
{
    QFETCH(bool, armAfterFirstConnection);
    QFETCH(bool, seamless);
    QFETCH(QStringList, events);
    QFETCH(QStringList, expected);

    Settings settings;
    settings.setArmKillswitchAfterFirstConnection(armAfterFirstConnection);
    settings.setSeamlessReconnect(seamless);

    QStringList calls;
    RecordingOsAbstraction os;
    // Both recorders write into one list, so the relative order of platform and socket calls is
    // kept.
    os.onCall = [&calls](const QString &line) { calls << "os " + line; };
    RecordingManagementSocket socket(calls);
    RecordingConnectionLife life;
    InternetKillSwitchHandler killSwitch(settings, os, socket, life);
    // Events go to the list that afterTheLife builds from life and killSwitch, not to killSwitch
    // directly.
    HandlerList handler = afterTheLife(life, killSwitch);

    for (const QString &event : events) {
        // The socket's lines are not prefixed by the recorder; mark them here.
        const int before = calls.size();
        // Lines added by this event that lack the "os " prefix came from the socket.
        sendEvent(handler, event);
        for (int i = before; i < calls.size(); ++i)
            if (!calls[i].startsWith(QLatin1String("os ")))
                calls[i] = "socket " + calls[i];
    }
    QCOMPARE(calls, expected);

    QStringList commandCalls;
    RecordingVpnCommand command(commandCalls);
    // Whatever the settings, preparing the command asks for a persistent tunnel exactly once.
    handler.onOpenVpnPrepareArguments(command);
    QCOMPARE(commandCalls, QStringList {"enablePersistTun"});
}

void TestEngineHandlers::credentials_data()
{
    QTest::addColumn<bool>("autoLogin");
    QTest::addColumn<bool>("remembered");
    QTest::addColumn<QString>("typedUser");
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<int>("failures");
    QTest::addColumn<QString>("socket");
    QTest::addColumn<QString>("frontend");

    // Columns: auto-login, whether a pair is remembered, the typed pair, the failure count passed
    // to onPassword, then the one expected socket line and the one expected frontend line, ""
    // meaning none.
    QTest::newRow("typed pair answers") << false << false << "alice"
                                        << "secret" << 0 << "sendUsernamePassword alice secret"
                                        << "";
    QTest::newRow("auto-login: remembered pair wins") << true << true << "alice"
                                                      << "secret" << 0 << "sendUsernamePassword stored-user stored-pass"
                                                      << "";
    QTest::newRow("remembered but no auto-login") << false << true << "alice"
                                                  << "secret" << 0 << "sendUsernamePassword alice secret"
                                                  << "";
    QTest::newRow("auto-login, nothing remembered") << true << false << "alice"
                                                    << "secret" << 0 << "sendUsernamePassword alice secret"
                                                    << "";
    // An incomplete typed pair is never sent; the frontend is asked instead, with the failure
    // count.
    QTest::newRow("empty user goes to the user") << false << false << ""
                                                 << "secret" << 0 << ""
                                                 << "password 0";
    QTest::newRow("empty password goes to the user") << false << false << "alice"
                                                     << "" << 0 << ""
                                                     << "password 0";
    // After a failed attempt, even a remembered pair with auto-login on is not sent, and the user
    // is asked.
    QTest::newRow("failed verification goes to the user") << true << true << "alice"
                                                          << "secret" << 1 << ""
                                                          << "password 1";
}

void TestEngineHandlers::credentials()
{
    QFETCH(bool, autoLogin);
    QFETCH(bool, remembered);
    QFETCH(QString, typedUser);
    QFETCH(QString, typedPassword);
    QFETCH(int, failures);
    QFETCH(QString, socket);
    QFETCH(QString, frontend);

    Settings settings;
    settings.setAutoLoginOnConnect(autoLogin);
    if (remembered)
        settings.rememberCredentials("stored-user", "stored-pass");
    else
        settings.forgetCredentials();

    QStringList socketCalls;
    RecordingManagementSocket managementSocket(socketCalls);
    RecordingFrontendLog recorder;
    CredentialsHandler handler(settings, recorder, managementSocket, parameters(), typedUser, typedPassword);
    // A single request: the handler answers over the socket or through the frontend, never both in
    // these rows.
    handler.onPassword(failures);

    QCOMPARE(socketCalls, socket.isEmpty() ? QStringList {} : QStringList {socket});
    QCOMPARE(recorder.calls, frontend.isEmpty() ? QStringList {} : QStringList {frontend});
}

// A pair longer than the engine takes is never sent: the user is asked.
void TestEngineHandlers::credentialsTooLongForTheEngine_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("remembered, automatic login") << true;
    QTest::newRow("typed") << false;
}

void TestEngineHandlers::credentialsTooLongForTheEngine()
{
    QFETCH(bool, stored);
    // The 5000-character name is the remembered user in one row and the typed user in the other;
    // the other half of each pair is short.
    const QString longName(5000, 'u');
    Settings settings;
    settings.setAutoLoginOnConnect(true);
    if (stored)
        settings.rememberCredentials(longName, "stored-pass");
    else
        settings.forgetCredentials();
    QStringList socketCalls;
    RecordingManagementSocket managementSocket(socketCalls);
    RecordingFrontendLog recorder;
    CredentialsHandler handler(settings, recorder, managementSocket, parameters(), stored ? "alice" : longName,
                               "secret");
    handler.onPassword(0);
    QCOMPARE(socketCalls, QStringList());
    QCOMPARE(recorder.calls, QStringList {"password 0"});
}

void TestEngineHandlers::credentialsAnswerOnlyOnce()
{
    Settings settings;
    settings.setAutoLoginOnConnect(true);
    settings.rememberCredentials("stored-user", "stored-pass");

    QStringList socketCalls;
    RecordingManagementSocket managementSocket(socketCalls);
    RecordingFrontendLog recorder;
    CredentialsHandler handler(settings, recorder, managementSocket, parameters(), "alice", "secret");
    handler.onPassword(0);
    // The second request is not answered over the socket again; it goes to the frontend with count
    // 0.
    handler.onPassword(0); // asked again, e.g. after a reconnect

    QCOMPARE(socketCalls, QStringList {"sendUsernamePassword stored-user stored-pass"});
    QCOMPARE(recorder.calls, QStringList {"password 0"});
}

void TestEngineHandlers::credentialsAfterARefusal_data()
{
    // What the engine reports before each of its requests after the first:
    // "" for a plain refusal, else the refusal's cause and the server's words.
    QTest::addColumn<QStringList>("refusals");
    QTest::addColumn<QStringList>("socket");
    QTest::addColumn<QStringList>("frontend");
    // Nothing is typed or remembered in these rows, so the pair that is sent again is the one put
    // in CredentialsStore.
    const QStringList sentAgain {"sendUsernamePassword alice secret"};
    // Other credentials would not help: the engine gets the pair it had once
    // more, and the user meets the server's words when it refuses again.
    QTest::newRow("no shared cipher")
        << QStringList {"auth-failure|Data channel cipher negotiation failed (no shared cipher)",
                        "auth-failure|Data channel cipher negotiation failed (no shared cipher)"}
        << sentAgain << QStringList {"password 2 | Data channel cipher negotiation failed (no shared cipher)"};
    // The words of the sentence do not make it the user's.
    QTest::newRow("reason naming the login")
        << QStringList {"auth-failure|too many login attempts from your address",
                        "auth-failure|too many login attempts from your address"}
        << sentAgain << QStringList {"password 2 | too many login attempts from your address"};
    // A reason earns one resend; the plain refusal after it asks the user with count 2 and no
    // server text.
    QTest::newRow("reason naming the password")
        << QStringList {"auth-failure|Wrong password", ""} << sentAgain << QStringList {"password 2"};
    // Another reason is answered once more on its own.
    QTest::newRow("two reasons") << QStringList {"auth-failure|server full", "auth-failure|maintenance"}
                                 << sentAgain + sentAgain << QStringList {};
    // The server asks to be tried later: no verdict on the credentials, the
    // engine gets the pair after every such refusal (without asking the
    // user), and the user meets a later plain refusal as ever.
    QTest::newRow("temporary refusals") << QStringList {"auth-temporary|busy", "auth-temporary|busy",
                                                        "auth-temporary|busy", ""}
                                        << sentAgain + sentAgain + sentAgain << QStringList {"password 4"};
    // Without a reason the user is asked on every request, with the running count.
    QTest::newRow("plain refusal") << QStringList {"", ""} << QStringList {}
                                   << QStringList {"password 1", "password 2"};
    // A challenge is never answered with the pair; the user sees the server's text after " | ".
    QTest::newRow("the server's question") << QStringList {"auth-challenge|Please enter token PIN"} << QStringList {}
                                           << QStringList {"password 1 | Please enter token PIN"};
    // A reason explains only the request that follows it.
    QTest::newRow("reason, then a plain refusal")
        << QStringList {"auth-challenge|Please enter token PIN", ""} << QStringList {}
        << QStringList {"password 1 | Please enter token PIN", "password 2"};
}

// The engine asks again after the server refused the pair it was sent.
void TestEngineHandlers::credentialsAfterARefusal()
{
    QFETCH(QStringList, refusals);
    QFETCH(QStringList, socket);
    QFETCH(QStringList, frontend);
    Settings settings;
    settings.setAutoLoginOnConnect(false);

    QStringList socketCalls;
    RecordingManagementSocket managementSocket(socketCalls);
    RecordingFrontendLog recorder;
    // Nothing is typed and auto-login is off, so the only pair available is the one set in
    // CredentialsStore below.
    CredentialsHandler handler(settings, recorder, managementSocket, parameters(), QString(), QString());
    CredentialsStore::setUsernamePassword("alice", "secret");
    // The guard clears the stored pair even when a failing QCOMPARE returns early.
    const auto forget = qScopeGuard([] { CredentialsStore::clearUsernamePassword(); });
    // failures counts from 1, like the engine's count of earlier refusals; a non-empty entry is
    // reported first as a ConnectionFailure, with the cause taken from before '|' and the server
    // text from after it.
    for (int failures = 1; failures <= refusals.size(); ++failures) {
        const QString refusal = refusals.at(failures - 1);
        if (!refusal.isEmpty())
            handler.onFailure(ConnectionFailure(refusal.section('|', 0, 0), QString(), refusal.section('|', 1)));
        handler.onPassword(failures);
    }
    QCOMPARE(socketCalls, socket);
    QCOMPARE(recorder.calls, frontend);
}

void TestEngineHandlers::validNameServers_data()
{
    QTest::addColumn<QStringList>("pushed");
    QTest::addColumn<QStringList>("valid");

    // Only literal IP addresses survive, in the order pushed; host names, strings with extra
    // characters, the unspecified address, scoped IPv6 addresses and empty strings are dropped.
    QTest::newRow("two addresses in order")
        << QStringList {"10.8.0.1", "10.8.0.2"} << QStringList {"10.8.0.1", "10.8.0.2"};
    QTest::newRow("ipv6") << QStringList {"2001:db8::53"} << QStringList {"2001:db8::53"};
    QTest::newRow("host name") << QStringList {"dns.example.com", "10.8.0.1"} << QStringList {"10.8.0.1"};
    QTest::newRow("option injection") << QStringList {"10.8.0.1;reboot", "-delete", "10.8.0.1 10.8.0.2"}
                                      << QStringList {};
    QTest::newRow("unspecified address") << QStringList {"0.0.0.0"} << QStringList {};
    QTest::newRow("scoped address") << QStringList {"fe80::1%en0"} << QStringList {};
    QTest::newRow("empty") << QStringList {""} << QStringList {};
}

void TestEngineHandlers::validNameServers()
{
    QFETCH(QStringList, pushed);
    QFETCH(QStringList, valid);
    QCOMPARE(DnsStages::validNameServers(pushed), valid);
}

void TestEngineHandlers::dnsStagesPerAction_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("pushed");
    QTest::addColumn<QStringList>("expected");

    const QStringList two {"10.8.0.1", "10.8.0.2"};
    // Expected form: "pushNameServers <stage> [<servers joined by ','>] <mode>"; the mode is 1
    // after connect, and 2 before connect in the later tests.
    QTest::newRow("pushed, two servers") << "PUSHED" << two
                                         << QStringList {"pushNameServers afterConnect [10.8.0.1,10.8.0.2] 1"};
    // When no valid pushed server is left, PUSHED pushes nothing and no afterConnect stage
    // appears.
    QTest::newRow("pushed, nothing pushed") << "PUSHED" << QStringList {} << QStringList {};
    QTest::newRow("pushed, only junk pushed")
        << "PUSHED" << QStringList {"evil;rm", "dns.example.com"} << QStringList {};
    QTest::newRow("pushed, junk filtered")
        << "PUSHED" << QStringList {"evil;rm", "10.8.0.2"} << QStringList {"pushNameServers afterConnect [10.8.0.2] 1"};
    // NONE still pushes the stage, with an empty list.
    QTest::newRow("none") << "NONE" << two << QStringList {"pushNameServers afterConnect [] 1"};
    QTest::newRow("custom ignores pushed")
        << "CUSTOM" << two << QStringList {"pushNameServers afterConnect [192.0.2.53,192.0.2.54] 1"};
    // The VPN and ad-blocking lists are read from the actions themselves, so the test follows
    // whatever addresses they hold.
    QTest::newRow("vpn resolvers") << "VPN" << two
                                   << QStringList {"pushNameServers afterConnect ["
                                                   + actionNamed("VPN").getNameServerDNSs().join(',') + "] 1"};
    QTest::newRow("ad blocking") << "AD_BLOCKING" << two
                                 << QStringList {"pushNameServers afterConnect ["
                                                 + actionNamed("AD_BLOCKING").getNameServerDNSs().join(',') + "] 1"};
}

void TestEngineHandlers::dnsStagesPerAction()
{
    QFETCH(QString, action);
    QFETCH(QStringList, pushed);
    QFETCH(QStringList, expected);

    Settings settings;
    // The action is written through one Settings object and read back by the handler through
    // another, so both must share the same stored values.
    settings.setDnsPreferenceActionAfterConnect(actionNamed(action));
    RecordingOsAbstraction os;
    DnsStack stack(os);
    Settings preferences;
    preferences.setBlockOutsideDns(false);
    DnsHandler handler(preferences, os, QSharedPointer<ConnectionNameServers>::create(stack), NOT_HELD);
    handler.onUp(pushedDns(pushed));
    QCOMPARE(os.callsOf("pushNameServers"), expected);
    // An afterConnect stage is on the stack exactly when something was pushed.
    QCOMPARE(stack.getStack().contains(DnsStack::afterConnect), !expected.isEmpty());
}

void TestEngineHandlers::dnsBeforeConnectPerAction_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("servers");

    // Before connect, NONE and PUSHED push an empty list, since no tunnel has pushed anything yet;
    // the other actions push their own servers, all with mode 2.
    QTest::newRow("none") << "NONE"
                          << "";
    QTest::newRow("pushed: nothing of its own") << "PUSHED"
                                                << "";
    QTest::newRow("custom") << "CUSTOM"
                            << "192.0.2.53,192.0.2.54";
    QTest::newRow("vpn") << "VPN" << actionNamed("VPN").getNameServerDNSs().join(',');
    QTest::newRow("ad blocking") << "AD_BLOCKING" << actionNamed("AD_BLOCKING").getNameServerDNSs().join(',');
}

void TestEngineHandlers::dnsBeforeConnectPerAction()
{
    QFETCH(QString, action);
    QFETCH(QString, servers);

    Settings().setDnsPreferenceActionBeforeConnect(actionNamed(action));
    RecordingOsAbstraction os;
    DnsStack stack(os);
    Settings preferences;
    preferences.setBlockOutsideDns(false);
    DnsHandler handler(preferences, os, QSharedPointer<ConnectionNameServers>::create(stack), NOT_HELD);
    QStringList commandCalls;
    RecordingVpnCommand command(commandCalls);
    handler.onOpenVpnPrepareArguments(command);
    QCOMPARE(os.callsOf("pushNameServers"), QStringList {"pushNameServers beforeConnect [" + servers + "] 2"});
    // The stack starts empty here, so beforeConnect is its only stage.
    QCOMPARE(stack.getStack(), QStringList {"beforeConnect"});
}

void TestEngineHandlers::dnsBeforeConnect()
{
    Settings settings;
    settings.setDnsPreferenceActionBeforeConnect(actionNamed("CUSTOM"));
    settings.setDnsPreferenceActionAfterConnect(actionNamed("PUSHED"));
    RecordingOsAbstraction os;
    DnsStack stack(os);
    Settings preferences;
    preferences.setBlockOutsideDns(false);
    DnsHandler handler(preferences, os, QSharedPointer<ConnectionNameServers>::create(stack), NOT_HELD);

    QStringList commandCalls;
    RecordingVpnCommand command(commandCalls);
    handler.onOpenVpnPrepareArguments(command);
    // The handler asks the engine for management up/down notices, which is how onUp and onDown
    // reach it.
    QCOMPARE(commandCalls, QStringList {"enableManagementUpDown"});
    QCOMPARE(os.callsOf("pushNameServers"), QStringList {"pushNameServers beforeConnect [192.0.2.53,192.0.2.54] 2"});

    handler.onUp(pushedDns({"10.8.0.1"}));
    QCOMPARE(stack.getStack(), QStringList({"beforeConnect", "afterConnect"}));
    // A reconnect alone keeps afterConnect; only onDown restores it.
    sendEvent(handler, "RECONNECTING"); // keeps the stage
    QCOMPARE(stack.getStack(), QStringList({"beforeConnect", "afterConnect"}));
    handler.onDown(pushedDns({"10.8.0.1"}));
    QCOMPARE(stack.getStack(), QStringList {"beforeConnect"});
    // The restore pops only the afterConnect stage, leaving beforeConnect in force.
    QCOMPARE(os.callsOf("restoreNameServers"), QStringList {"restoreNameServers afterConnect"});
}

void TestEngineHandlers::dnsEndPopsBeforeConnect_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QStringList>("left");
    // When the end is not held, termination and a failed start both pop every stage above start.
    QTest::newRow("engine ended") << "terminated" << false << QStringList {"start"};
    QTest::newRow("engine failed to start") << "failed" << false << QStringList {"start"};
    // The backend puts them back once the user has answered.
    QTest::newRow("end held by the backend")
        << "terminated" << true << QStringList {"start", "beforeConnect", "afterConnect"};
}

void TestEngineHandlers::dnsEndPopsBeforeConnect()
{
    QFETCH(QString, end);
    QFETCH(bool, held);
    QFETCH(QStringList, left);
    Settings().setDnsPreferenceActionAfterConnect(actionNamed("NONE"));
    RecordingOsAbstraction os;
    DnsStack stack(os);
    // start is pushed first, so the test can see that the end never pops below it.
    stack.push(DnsStack::start, {});
    RecordingConnectionLife life;
    life.endHeld = held;
    Settings preferences;
    preferences.setBlockOutsideDns(false);
    DnsHandler handler(preferences, os, QSharedPointer<ConnectionNameServers>::create(stack), life);
    QStringList commandCalls;
    RecordingVpnCommand command(commandCalls);
    handler.onOpenVpnPrepareArguments(command);
    // Only a started engine brings a tunnel up; the failed-start row goes straight from prepare to
    // failed.
    if (end == QLatin1String("terminated"))
        handler.onUp(pushedDns({}));
    sendEvent(handler, end);
    QCOMPARE(stack.getStack(), left);
}

void TestEngineHandlers::dnsBlockingWithoutPlatformBlocker_data()
{
    QTest::addColumn<bool>("block");
    QTest::addColumn<QStringList>("lines");
    // With blocking on but a platform that makes no blocker, each CONNECTED logs a blocking line
    // and RECONNECTING and terminated each log an unblocking one; with blocking off nothing is
    // logged.
    QTest::newRow("block-outside-dns on") << true
                                          << QStringList {"Blocking outside DNS", "Blocking outside DNS",
                                                          "Unblocking outside DNS", "Unblocking outside DNS"};
    QTest::newRow("block-outside-dns off") << false << QStringList {};
}

void TestEngineHandlers::dnsBlockingWithoutPlatformBlocker()
{
    QFETCH(bool, block);
    QFETCH(QStringList, lines);
    RecordingOsAbstraction os;
    DnsStack stack(os);
    Settings preferences;
    preferences.setBlockOutsideDns(block);
    DnsHandler handler(preferences, os, QSharedPointer<ConnectionNameServers>::create(stack), NOT_HELD);
    debugLines.clear();
    qInstallMessageHandler(captureDebug);
    sendEvents(handler, {"CONNECTED", "CONNECTED", "RECONNECTING", "terminated"});
    qInstallMessageHandler(nullptr);
    QCOMPARE(debugLines, lines);
}

void TestEngineHandlers::dnsBlockerHeldWhileConnected()
{
    BlockingOsAbstraction os;
    DnsStack stack(os);
    Settings preferences;
    preferences.setBlockOutsideDns(true);
    DnsHandler handler(preferences, os, QSharedPointer<ConnectionNameServers>::create(stack), NOT_HELD);
    QStringList commandCalls;
    RecordingVpnCommand command(commandCalls);
    handler.onOpenVpnPrepareArguments(command);

    // The second CONNECTED reuses the blocker made by the first: one made, one live.
    sendEvents(handler, {"CONNECTED", "CONNECTED"});
    QCOMPARE(os.made, 1);
    QCOMPARE(os.live, 1);
    // The blocker is created with the helper program's path inside the bundle.
    QCOMPARE(os.callsOf("createOutsideDnsBlocker"), QStringList {"createOutsideDnsBlocker /bundle/Helpers/Stelvane"});
    sendEvent(handler, "RECONNECTING");
    // A reconnect destroys the blocker; the next CONNECTED makes a new one.
    QCOMPARE(os.live, 0);
    sendEvent(handler, "CONNECTED");
    QCOMPARE(os.made, 2);
    sendEvent(handler, "terminated");
    // Termination destroys the second blocker too, leaving none live.
    QCOMPARE(os.live, 0);
}

QTEST_GUILESS_MAIN(TestEngineHandlers)
#include "tst_enginehandlers.moc"
