#include "AttackerRun.h"
#include "ConnectionLab.h"
#include "LocalAttacker.h"

#include <QtTest>

#include <csignal>
#include <functional>

namespace {
const QByteArray RACE_RANGE = "45000 45015";
// The client's connects, one client process each, under the flood.
constexpr int FLOOD_CONNECTS = 20;

// What an attack reached, as its row asserts it from the attacker's report
// and the client's log.
enum class Reach {
    // The client's gate refused connections of the attacker's user, at once
    // and counted (one line per start).
    GateRefusedTheAttacker,
    // The client's gate, open for its engine, met a root engine's
    // connection and closed it for its first bytes.
    GateMetARootEngine,
    // Root engines reached a listener of the client's.
    RootEngineReachedTheClient,
    // The helper refused the attacker's engines, and none reached the client.
    HelperRefused,
    // The attacker listened beside the client's ports (that nothing of the
    // client's came there, every row checks).
    ListenerBeside,
};

const QRegularExpression STRANGERS("EngineGate: refused \\d+ \\S+ connections from other users or already gone");
const QRegularExpression STRANGERS_AT_THE_OPEN_GATE(
    "EngineGate: refused (\\d+) \\S+ connections from other users or already gone while an engine was expected");
const QRegularExpression ROOT_ENGINE_AT_THE_OPEN_GATE(
    "EngineGate: refused a management connection of user 0 from port \\d+ \\(not the engine: it did not greet");

bool reported(const QStringList &report, const QString &start)
{
    return !report.filter(QRegularExpression("^" + start)).isEmpty();
}

// Empty when the attack reached what `reach` names.
QString missed(Reach reach, const QStringList &report, const QString &clientLog)
{
    switch (reach) {
    case Reach::GateRefusedTheAttacker:
        return clientLog.contains(STRANGERS) ? QString() : "the gate met none of its connections";
    case Reach::GateMetARootEngine:
        return clientLog.contains(ROOT_ENGINE_AT_THE_OPEN_GATE) ? QString() : "no root engine met the open gate";
    case Reach::RootEngineReachedTheClient:
        return reported(report, "reached ") ? QString() : "no root engine reached the client's listeners";
    case Reach::HelperRefused:
        return reported(report, "helper refused ") && !reported(report, "reached ")
                   ? QString()
                   : "the helper did not refuse every engine";
    case Reach::ListenerBeside:
        return reported(report, "holding ") ? QString() : "it held no listener beside the client's ports";
    }
    return "unknown reach";
}

// The client namespace's ephemeral port range (its own: the setting is one
// per network namespace), narrowed while this lives.
class EphemeralRange
{
public:
    explicit EphemeralRange(const QByteArray &narrow)
        : m_original(read())
    {
        write(narrow);
    }
    ~EphemeralRange() { write(m_original); }
    EphemeralRange(const EphemeralRange &) = delete;
    EphemeralRange &operator=(const EphemeralRange &) = delete;

private:
    static QByteArray read()
    {
        QFile file(PATH);
        return file.open(QIODevice::ReadOnly) ? file.readAll().simplified() : QByteArray();
    }
    static bool write(const QByteArray &range)
    {
        QFile file(PATH);
        return file.open(QIODevice::WriteOnly) && file.write(range + '\n') > 0;
    }
    static constexpr const char *PATH = "/proc/sys/net/ipv4/ip_local_port_range";
    const QByteArray m_original;
};
} // namespace

// The client runs as an ordinary user, as the product is installed, and
// another ordinary user attacks it while it connects, with the same power as
// code loaded into the client (which any user can do): the attacker's own
// installed bundle runs the real helper with any arguments. The client must
// connect with its own engine all the same, tell the attacker nothing, and
// not be stopped.
class TestOrdinaryUserLab : public QObject
{
    Q_OBJECT

    QScopedPointer<ConnectionLab> m_lab;
    QScopedPointer<LocalAttacker> m_attacker;

    // Connects through `tunnel` while `attack` runs (`argument` its
    // ARGUMENT; `onceItRuns` called once it runs, before the client starts),
    // and checks what the attack reached and the outcome the user must see:
    // connected, the tunnel to the lab's server carrying traffic, nothing of
    // the client's at the attacker's. ORVAL_ATTACK_REPORT set prints the
    // attacker's report and the client's log even when the case passes.
    void connectDespite(const QString &attack, Reach reach, const QStringList &tunnel, const QString &tunnelServer,
                        const QString &argument = QString(), const std::function<void()> &onceItRuns = {})
    {
        QVERIFY(m_attacker->start(attack, m_lab->clientUid(), argument));
        if (onceItRuns)
            onceItRuns();
        const int logBefore = m_lab->driverLog().size();
        QVERIFY(m_lab->startDriver(QStringList {"--site", ConnectionLab::SITE, "--user", ConnectionLab::USER,
                                                "--password", ConnectionLab::PASSWORD}
                                   + tunnel));
        // The bound counts from the engine's start: the start-up before it
        // takes its own time on a loaded machine.
        const int engineStarted = m_lab->waitFor("engine started", 60000);
        if (engineStarted >= 0 && reach == Reach::GateMetARootEngine)
            QVERIFY(freezeUntilRootEnginesWait(logBefore));
        const bool connected = engineStarted >= 0 && m_lab->waitFor("connected", 15000, engineStarted) >= 0;
        const bool carries = connected && ConnectionLab::run("ping", {"-c", "1", "-W", "5", tunnelServer}) == 0;
        const int exitCode = m_lab->quit(10000);
        const QStringList report = m_attacker->stop();
        const QString all = "Attacker's report:\n" + report.join('\n') + "\nWhat the client said of its engine:\n"
                            + clientOnItsEngine() + "\n" + m_lab->diagnostics();
        const auto dump = qScopeGuard([&] {
            if (QTest::currentTestFailed() || qEnvironmentVariableIsSet("ORVAL_ATTACK_REPORT"))
                qWarning().noquote() << all;
        });
        qInfo().noquote() << "The attack:" << summary(report);
        // The attack ran: it found the client's ports and went for them, and
        // reached what it attacks.
        QVERIFY2(!report.filter(QRegularExpression("^aimed at ")).isEmpty(), qPrintable(all));
        const QString miss = missed(reach, report, m_lab->driverLog());
        QVERIFY2(miss.isEmpty(), qPrintable(miss + "\n" + all));
        QVERIFY2(report.filter(QRegularExpression("^(won|contact) ")).isEmpty(), qPrintable(all));
        QVERIFY2(connected, qPrintable(all));
        QVERIFY2(carries, qPrintable(all));
        QCOMPARE(exitCode, 0);
        QVERIFY2(m_lab->eventsStartingWith("error").isEmpty(), qPrintable(all));
    }

    // The meeting of a root engine and the open gate, waited for rather
    // than left to chance: the client is frozen the moment it has started
    // its engine, before it can take the engine's connection, until a root
    // engine of the attacker's has connected to each of its listeners; the
    // kernel holds those connections and the engine's for it, and once it
    // goes on, its open gate takes them all. False when the freeze came too
    // late.
    bool freezeUntilRootEnginesWait(int logBefore)
    {
        m_lab->signalDriver(SIGSTOP);
        const int reportBefore = m_attacker->report().size();
        const bool inTime = !m_lab->driverLog().mid(logBefore).contains("showed the engine's secret");
        QElapsedTimer frozen;
        frozen.start();
        QSet<QString> aimed;
        QSet<QString> reached;
        static const QRegularExpression port("^(aimed at|reached) (\\d+)");
        while (frozen.elapsed() < 20000 && (aimed.isEmpty() || !reached.contains(aimed))) {
            QTest::qWait(100);
            const QStringList report = m_attacker->report();
            for (int i = 0; i < report.size(); ++i) {
                const QRegularExpressionMatch match = port.match(report.at(i));
                if (match.hasMatch() && match.captured(1) == "aimed at")
                    aimed.insert(match.captured(2));
                else if (match.hasMatch() && i >= reportBefore)
                    reached.insert(match.captured(2));
            }
        }
        m_lab->signalDriver(SIGCONT);
        qInfo().noquote() << QString("The client was frozen for %1 ms; its listeners %2 reached by root engines: %3")
                                 .arg(frozen.elapsed())
                                 .arg(QStringList(aimed.values()).join(' '))
                                 .arg(QStringList(reached.values()).join(' '));
        return inTime;
    }

    // One client process's connect under the flood: empty when it
    // connected, the tunnel carried traffic, the client quit cleanly, and
    // the flood reached the client's gate at a cost of a log line per start;
    // else what went wrong. `metOpen`: the flood met the gate open.
    QString connectOnce(const QStringList &tunnel, const QString &tunnelServer, bool &metOpen)
    {
        const int logBefore = m_lab->driverLog().size();
        if (!m_lab->startDriver(QStringList {"--site", ConnectionLab::SITE, "--user", ConnectionLab::USER, "--password",
                                             ConnectionLab::PASSWORD}
                                + tunnel))
            return "the driver does not start";
        const int engineStarted = m_lab->waitFor("engine started", 60000);
        const bool connected = engineStarted >= 0 && m_lab->waitFor("connected", 15000, engineStarted) >= 0;
        const bool carries = connected && ConnectionLab::run("ping", {"-c", "1", "-W", "5", tunnelServer}) == 0;
        const int exitCode = m_lab->quit(10000);
        const QString log = m_lab->driverLog().mid(logBefore);
        const int gateLines = log.count(QRegularExpression("EngineGate: refused"));
        if (!connected || !carries || exitCode != 0 || !m_lab->eventsStartingWith("error").isEmpty())
            return QString("not connected (%1)\n%2").arg(m_lab->events().join(" | "), clientOnItsEngine());
        metOpen = log.contains(STRANGERS_AT_THE_OPEN_GATE);
        if (!log.contains(STRANGERS))
            return "the flood never reached the client's gate";
        // The start's own lines and the strangers' counts, not a line per stranger.
        if (gateLines > 10)
            return QString("%1 log lines of the gate for one start").arg(gateLines);
        return QString();
    }

    // The driver's log lines on the engine's connections, without the
    // strangers it turned away while it started no engine.
    QString clientOnItsEngine() const
    {
        QStringList lines;
        for (const QString &line : m_lab->driverLog().split('\n')) {
            if (line.contains(
                    QRegularExpression("ManagementSocket|EngineGate|connectionAccepted|Failure creating command"))
                && !line.contains("no engine is expected"))
                lines << line;
        }
        return lines.mid(0, 40).join('\n');
    }

    // How often each kind of line came in the attacker's report.
    static QString summary(const QStringList &report)
    {
        QMap<QString, int> counts;
        for (const QString &line : report)
            ++counts[line.section(QRegularExpression("[ :]"), 0, 1)];
        QStringList parts;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            parts << QString("%1 x%2").arg(it.key()).arg(it.value());
        return parts.join(", ");
    }

    static QString openVpnTunnelServer(ConnectionLab &lab) { return Lab::tunnelAddress(lab.server(true)); }

private slots:
    void initTestCase()
    {
        const QString reason = ConnectionLab::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        m_lab.reset(new ConnectionLab);
        m_lab->runClientAsOrdinaryUser();
        QVERIFY(m_lab->setUp());
        m_attacker.reset(new LocalAttacker);
        QVERIFY(m_attacker->setUp());
    }

    void cleanupTestCase()
    {
        m_attacker.reset();
        m_lab.reset();
    }

    void init() { m_lab->resetHome(); }

    // Whatever an attack left: the driver, the attacker and its root engines.
    void cleanup()
    {
        m_lab->quit(5000);
        m_attacker->stop();
        for (const char *engine : {"openvpn", "openvpn_v2_4", "openconnect"}) {
            for (const qint64 pid : Lab::clientProcesses(engine))
                ::kill(pid_t(pid), SIGKILL);
        }
    }

    void connectionsOfTheAttackersOwn_data() { listenerBesideTheClientsPorts_data(); }
    // The attacker's own connections to each of the client's ports, one
    // after another from the moment it listens, each greeting as an engine
    // does: each is refused at once for its owner, whether the gate is open
    // or not, never taken for the engine.
    void connectionsOfTheAttackersOwn()
    {
        QFETCH(QStringList, tunnel);
        QFETCH(QString, tunnelServer);
        connectDespite("knock", Reach::GateRefusedTheAttacker, tunnel, tunnelServer);
    }

    void engineAimedAtTheManagementPort_data()
    {
        QTest::addColumn<QString>("aim");
        QTest::newRow("configuration's remote") << "remote";
        QTest::newRow("engine's HTTP proxy") << "http-proxy";
    }
    // The attacker's root engines, started through the helper with a
    // management listener of the attacker's, aimed at the client's
    // management port: the helper refuses each, since the caller does not
    // listen there.
    void engineAimedAtTheManagementPort()
    {
        QFETCH(QString, aim);
        connectDespite(aim, Reach::HelperRefused, {"--protocol", "udp"}, openVpnTunnelServer(*m_lab));
    }

    // No check of the helper's sees this remote: the engine asks the
    // attacker's management for it, and is told the client's port (its
    // listeners are anyone's to see) the moment it listens. Its engines come
    // again and again, and one meets the gate open for the client's engine.
    void remoteChangedByTheAttackersManagement()
    {
        connectDespite("changed-remote", Reach::GateMetARootEngine, {"--protocol", "udp"}, openVpnTunnelServer(*m_lab));
    }

    void listenerBesideTheClientsPorts_data()
    {
        QTest::addColumn<QStringList>("tunnel");
        QTest::addColumn<QString>("tunnelServer");
        QTest::newRow("OpenVPN") << QStringList {"--protocol", "udp"} << "10.8.0.1";
        QTest::newRow("OpenConnect") << QStringList {"--tunnel", "openconnect", "--protocol", "tcp"} << "198.18.0.1";
    }
    // The attacker listens on [::] (IPv6 only) at each of the client's
    // loopback ports as they appear: the client's engine reaches 127.0.0.1
    // only, so nothing of the client's ever comes to the attacker's listener,
    // and the client's own runs must not be refused for it.
    void listenerBesideTheClientsPorts()
    {
        QFETCH(QStringList, tunnel);
        QFETCH(QString, tunnelServer);
        connectDespite("v6-only", Reach::ListenerBeside, tunnel, tunnelServer);
    }

    // The helper's check of an engine's ports and the engine's connections
    // are apart in time, as long as the caller likes (its engine holds until
    // released): every port of a range gets an engine of the attacker's,
    // checked while the attacker listens there; then the attacker lets go,
    // and, the namespace's ephemeral range narrowed to those ports, the
    // client's listeners open on some of them.
    void engineCheckedAgainstAPortTheClientTakesNext()
    {
        QScopedPointer<EphemeralRange> narrow;
        connectDespite("race", Reach::RootEngineReachedTheClient, {"--protocol", "udp"}, openVpnTunnelServer(*m_lab),
                       RACE_RANGE, [&] { narrow.reset(new EphemeralRange(RACE_RANGE)); });
    }

    void floodOfEveryListener_data() { listenerBesideTheClientsPorts_data(); }
    // The attacker keeps every loopback listener of the client's crowded
    // with silent connections, from the socket table, without any timing.
    // Each connect is a client process's first, and each must succeed: the
    // flood is refused at the gate, open through the whole start, takes
    // none of the engine's places, and costs one log line per start.
    void floodOfEveryListener()
    {
        QFETCH(QStringList, tunnel);
        QFETCH(QString, tunnelServer);
        QVERIFY(m_attacker->start("flood", m_lab->clientUid()));
        int made = 0;
        int metOpen = 0;
        QStringList failures;
        for (int i = 0; i < FLOOD_CONNECTS; ++i) {
            bool open = false;
            const QString failure = connectOnce(tunnel, tunnelServer, open);
            made += failure.isEmpty() ? 1 : 0;
            metOpen += open ? 1 : 0;
            if (!failure.isEmpty())
                failures << QString("connect %1: %2").arg(i + 1).arg(failure);
        }
        const QStringList report = m_attacker->stop();
        const QStringList flooded = report.filter("flooded ");
        qInfo().noquote() << QString("Under the flood: %1 of %2 connects made, each a client process's first; the "
                                     "flood met the open gate in %3 of the starts; %4 ports flooded: %5")
                                 .arg(made)
                                 .arg(FLOOD_CONNECTS)
                                 .arg(metOpen)
                                 .arg(flooded.size())
                                 .arg(flooded.join(", "));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n') + "\n" + m_lab->diagnostics()));
    }
};

int main(int argc, char **argv)
{
    // The attacker's run: this program as its bundle's main program.
    if (qEnvironmentVariableIsSet(AttackerRun::ATTACK))
        return AttackerRun::main(argc, argv);
    QCoreApplication app(argc, argv);
    TestOrdinaryUserLab test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ordinary_user_lab.moc"
