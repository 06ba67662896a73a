#include "AttackerRun.h"
#include "ConnectionLab.h"
#include "LocalAttacker.h"
#include "TunnelProbe.h"

#include <QMap>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <functional>

namespace {
// The client's connects, one client process each, under the flood.
constexpr int FLOOD_CONNECTS = 20;
// Each client process's channels: the backend holds both engines' for its
// whole life, OpenVPN's management socket and OpenConnect's two.
constexpr int CHANNELS = 3;
// How long another user churns the client's outer network.
constexpr int CHURN_MS = 30000;
// The client's log through a storm of deletions of its pin: some ten parts
// log what they see of each, each line once a second at most.
constexpr double MAX_STORM_LOG_LINES_PER_SECOND = 100;

// The client's channels, as its log names them, in order.
QStringList channelsIn(const QString &log)
{
    static const QRegularExpression listening(QStringLiteral("Engine channel \\S+ listening at (\\S+)"));
    QStringList channels;
    for (auto match = listening.globalMatch(log); match.hasNext();)
        channels << match.next().captured(1);
    return channels;
}

// The attacker's lines about `where` that start with one of `kinds`, without
// their time stamps.
QStringList about(const LocalAttacker &attacker, const QString &where, const QStringList &kinds)
{
    QStringList lines;
    for (const QString &kind : kinds)
        lines << attacker.reported(kind + ' ' + where);
    return lines;
}
} // namespace

// The client runs as an ordinary user, as the product is installed, and
// other local programs go for its engine's channels while it connects:
// another ordinary user's, with the same power as code loaded into the
// client (its own installed bundle runs the real helper with any
// arguments), and another program of the client's own user. The client must
// connect with its own engine all the same, tell them nothing, and not be
// stopped.
class TestOrdinaryUserLab : public QObject
{
    Q_OBJECT

    QScopedPointer<ConnectionLab> m_lab;
    QScopedPointer<LocalAttacker> m_attacker;
    QScopedPointer<LocalAttacker> m_ownProgram;
    // Where the driver's log of the current case begins.
    int m_logStart = 0;

    QString caseLog() const { return m_lab->driverLog().mid(m_logStart); }

    static QStringList tunnelOf(const QString &engine)
    {
        return engine == "OpenVPN" ? QStringList {"--protocol", "udp"}
                                   : QStringList {"--tunnel", "openconnect", "--protocol", "tcp"};
    }
    static QString tunnelServerOf(const QString &engine) { return engine == "OpenVPN" ? "10.8.0.1" : "198.18.0.1"; }

    static void engines_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("OpenVPN") << "OpenVPN";
        QTest::newRow("OpenConnect") << "OpenConnect";
    }

    // One client process's connect through `engine`'s tunnel: empty when it
    // connected, the tunnel carried traffic and the client quit cleanly;
    // else what went wrong. `onceEngineStarted` runs when the client has
    // started its engine and may name a failure of its own; `whileConnected`
    // runs once it is connected. `cpuMs`: the client's processor time.
    QString connectOnce(const QString &engine, const std::function<QString()> &onceEngineStarted = {},
                        const std::function<void()> &whileConnected = {}, qint64 *cpuMs = nullptr)
    {
        if (!m_lab->startDriver(ConnectionLab::driverArguments(tunnelOf(engine))))
            return "the driver does not start";
        // The bound counts from the engine's start: the start-up before it
        // takes its own time on a loaded machine.
        const int engineStarted = m_lab->waitFor("engine started", 60000);
        const QString stepFailed = engineStarted >= 0 && onceEngineStarted ? onceEngineStarted() : QString();
        // OpenConnect's tunnel is up once configured; its CONNECTED comes on a timer, later.
        const bool connected =
            engineStarted >= 0 && m_lab->waitFor(engine == "OpenVPN" ? "connected" : "up", 15000, engineStarted) >= 0;
        const bool carries =
            connected && ConnectionLab::run("ping", {"-c", "1", "-W", "5", tunnelServerOf(engine)}) == 0;
        if (connected && whileConnected)
            whileConnected();
        if (cpuMs)
            *cpuMs = m_lab->driverCpuMs();
        const int exitCode = m_lab->quit(10000);
        if (!stepFailed.isEmpty())
            return stepFailed;
        if (!connected || !carries || exitCode != 0 || !m_lab->eventsStartingWith("error").isEmpty())
            return QString("not connected (%1)").arg(m_lab->events().join(" | "));
        return QString();
    }

    // The driver's log lines on its engine's channels.
    QString clientOnItsEngine() const
    {
        QStringList lines;
        for (const QString &line : caseLog().split('\n')) {
            if (line.contains(
                    QRegularExpression("EngineGate|Engine channel|connectionAccepted|Failure creating command")))
                lines << line;
        }
        return lines.join('\n');
    }

    QString diagnostics(const QStringList &report) const
    {
        return "Attacker's report:\n" + report.join('\n') + "\nWhat the client said of its engine:\n"
               + clientOnItsEngine() + "\n" + m_lab->diagnostics();
    }

    // The client frozen at once, its engine's channels open and the engine
    // on its way, until the client's user's own program has a connection to
    // one of them waiting (made after the freeze began, so that the client
    // has not judged it yet); then let go: it judges that one while it waits
    // for its engine. Why not, when the program made none in time.
    QString freezeUntilAConnectionOfTheOwnProgramWaits()
    {
        const qint64 frozenAt = AttackerRun::monotonicMs();
        m_lab->signalDriver(SIGSTOP);
        QElapsedTimer frozen;
        frozen.start();
        static const QRegularExpression connected(QStringLiteral("^connected (\\S+) @(\\d+)$"));
        bool waiting = false;
        while (!waiting && frozen.elapsed() < 20000) {
            QTest::qWait(20);
            for (const QString &line : m_ownProgram->report()) {
                const QRegularExpressionMatch match = connected.match(line);
                waiting = waiting || (match.hasMatch() && match.captured(2).toLongLong() >= frozenAt);
            }
        }
        m_lab->signalDriver(SIGCONT);
        return waiting ? QString()
                       : QString("the client's user's other program made no connection in the %1 ms the client was "
                                 "frozen")
                             .arg(frozen.elapsed());
    }

    // FLOOD_CONNECTS connects through `engine`'s tunnel, each a client
    // process's first: how many were made, what went wrong, and the
    // clients' processor time and the wall time in ms.
    struct Connects
    {
        int made = 0;
        QStringList failures;
        qint64 cpuMs = 0;
        qint64 wallMs = 0;

        QString summary() const
        {
            return QString("%1 of %2 connects made in %3 ms; the clients' processor time %4 ms (%5 % of one core)")
                .arg(made)
                .arg(FLOOD_CONNECTS)
                .arg(wallMs)
                .arg(cpuMs)
                .arg(100.0 * double(cpuMs) / double(qMax<qint64>(wallMs, 1)), 0, 'f', 1);
        }
    };
    Connects connectRepeatedly(const QString &engine)
    {
        Connects connects;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < FLOOD_CONNECTS; ++i) {
            qint64 used = 0;
            const QString failure = connectOnce(engine, {}, {}, &used);
            connects.cpuMs += qMax<qint64>(used, 0);
            connects.made += failure.isEmpty() ? 1 : 0;
            if (!failure.isEmpty())
                connects.failures << QString("connect %1: %2").arg(i + 1).arg(failure);
        }
        connects.wallMs = clock.elapsed();
        return connects;
    }

private slots:
    void initTestCase()
    {
        if (!ConnectionLab::setUpOrSkip(m_lab, QString(), [](ConnectionLab &lab) { lab.runClientAsOrdinaryUser(); }))
            return;
        m_attacker.reset(new LocalAttacker);
        QVERIFY(m_attacker->setUp());
        m_ownProgram.reset(new LocalAttacker(LabUser::CLIENT));
        QVERIFY(m_ownProgram->setUp());
    }

    void cleanupTestCase()
    {
        m_ownProgram.reset();
        m_attacker.reset();
        m_lab.reset();
    }

    void init()
    {
        m_lab->resetHome();
        m_logStart = m_lab->driverLog().size();
    }

    void cleanup()
    {
        m_lab->quit(5000);
        m_attacker->stop();
        m_ownProgram->stop();
    }

    void othersCannotReachTheChannels_data() { engines_data(); }
    // Another user finds the client's channels where everyone can see their
    // names, and knocks at each as the engine would, again and again: the
    // kernel refuses it every time, before the client hears of it, and
    // shows it nothing of them (the folder they are in is the client's
    // user's alone).
    void othersCannotReachTheChannels()
    {
        QFETCH(QString, engine);
        QVERIFY(m_attacker->start("knock", m_lab->clientUid()));
        const QString failure = connectOnce(engine);
        const QStringList report = m_attacker->stop();
        const QStringList channels = channelsIn(caseLog());
        LAB_VERIFY2(failure.isEmpty(), failure + "\n" + diagnostics(report));
        QCOMPARE(channels.size(), CHANNELS);
        for (const QString &channel : channels) {
            const QStringList looked = about(*m_attacker, channel, {"seen", "hidden"});
            const QStringList tried = about(*m_attacker, channel, {"refused", "connected", "won", "turned away"});
            LAB_VERIFY2(!looked.isEmpty() && !tried.isEmpty(), "never reached " + channel + "\n" + diagnostics(report));
            QCOMPARE(looked.filter(QRegularExpression(": Permission denied$")), looked);
            QCOMPARE(tried.filter(QRegularExpression("^refused .*: Permission denied$")), tried);
        }
        LAB_VERIFY2(!clientOnItsEngine().contains("EngineGate: refused"), diagnostics(report));
    }

    void helperRefusesAChannelOutsideTheCallersFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("the client's socket") << "victim"
                                             << "belongs to another user (uid %1)";
        QTest::newRow("a link to it in the attacker's folder") << "link"
                                                               << "/run/link is a link";
        QTest::newRow("a socket in the shared temporary folder") << "shared"
                                                                 << "/tmp is not the caller's";
        QTest::newRow("a folder of the attacker's that others may write")
            << "open"
            << "/open is open to others than the caller (mode 0777, not 0700)";
    }
    // Another user has the helper start an engine whose management socket
    // is the client's, or its own in a place another user could have put
    // it: the helper refuses before anything starts.
    void helperRefusesAChannelOutsideTheCallersFolder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        QVERIFY(m_attacker->start("helper", m_lab->clientUid(), kind));
        const QString failure = connectOnce("OpenVPN", {}, [&] {
            // The attacker goes for the client's socket once it sees it.
            QTRY_VERIFY_WITH_TIMEOUT(!m_attacker->reported("helper ").isEmpty(), 30000);
        });
        const QStringList report = m_attacker->stop();
        LAB_VERIFY2(failure.isEmpty(), failure + "\n" + diagnostics(report));
        const QStringList helper = m_attacker->reported("helper ");
        QCOMPARE(helper.size(), 1);
        QVERIFY2(helper.first().startsWith("helper refused " + kind + ": Failure creating command 'OpenVPN'")
                     && helper.first().contains("IllegalArgumentException: ManagementSocket=")
                     && helper.first().contains(why.contains("%1") ? why.arg(m_lab->clientUid()) : why),
                 qPrintable(helper.first()));
    }

    void aPeerThatIsNotTheEngineIsRefused_data() { engines_data(); }
    // Another program of the client's own user, which the kernel lets
    // connect, knocks at each channel greeting as the engine does; one of
    // its connections waits while the client waits for its engine. The
    // client, told by the kernel which process connected, refuses it at
    // once, before a word, for not being the engine it started.
    void aPeerThatIsNotTheEngineIsRefused()
    {
        QFETCH(QString, engine);
        QVERIFY(m_ownProgram->start("knock", m_lab->clientUid()));
        const QString failure = connectOnce(engine, [this] { return freezeUntilAConnectionOfTheOwnProgramWaits(); });
        const QStringList report = m_ownProgram->stop();
        LAB_VERIFY2(failure.isEmpty(), failure + "\n" + diagnostics(report));
        const QString pid = m_ownProgram->reported("pid ").value(0).section(' ', 1);
        QVERIFY(!pid.isEmpty());
        LAB_VERIFY2(caseLog().contains(QRegularExpression(
                        "EngineGate: refused a \\S+ connection of process " + pid
                        + " \\(not the engine: not the process of the engine the client started\\)")),
                    diagnostics(report));
        LAB_VERIFY2(m_ownProgram->reported("won ").isEmpty(), diagnostics(report));
    }

    void othersChurnLeavesTheTunnelItsTraffic_data()
    {
        QTest::addColumn<QStringList>("transport");
        QTest::addColumn<QString>("tunnelServer");
        QTest::newRow("OpenVPN UDP") << QStringList {"--protocol", "udp"} << "10.8.0.1";
        QTest::newRow("OpenVPN TCP") << QStringList {"--protocol", "tcp"} << "10.8.1.1";
        QTest::newRow("OpenConnect") << QStringList {"--tunnel", "openconnect", "--protocol", "tcp"} << "198.18.0.1";
    }
    // Another user adds a /32 address to the client's outer interface and
    // removes it again, once a second for half a minute, through the
    // helper's commands open to every user: the way to the server stays as
    // it was, so the engine is not restarted, and the tunnel carries traffic
    // at least 90 % of the time (a ping every 100 ms through it).
    void othersChurnLeavesTheTunnelItsTraffic()
    {
        QFETCH(QStringList, transport);
        QFETCH(QString, tunnelServer);
        QVERIFY(m_lab->connectDriver(transport));
        const int before = m_lab->events().size();
        TunnelProbe probe(tunnelServer);
        QVERIFY(probe.start());
        QVERIFY(m_attacker->start("churn", m_lab->clientUid(), "eth0"));
        // The churn's own length: what it leaves of the traffic is measured over it.
        QTest::qWait(CHURN_MS);
        const QStringList report = m_attacker->stop();
        probe.stop();
        const int restarts = m_lab->events().mid(before).filter(QRegularExpression("^state RECONNECTING")).size();
        const QString churned = m_attacker->reported("churned:").value(0);
        qInfo().noquote() << QString("%1: traffic %2 % of the time (the longest without %3 ms), restarts %4; %5")
                                 .arg(QTest::currentDataTag())
                                 .arg(100 * probe.answeredShare(), 0, 'f', 1)
                                 .arg(probe.longestSilenceMs())
                                 .arg(restarts)
                                 .arg(churned);
        static const QRegularExpression changes("^churned: (\\d+) changes, 0 refused$");
        const QRegularExpressionMatch made = changes.match(churned);
        LAB_VERIFY2(made.hasMatch() && made.captured(1).toInt() >= CHURN_MS / 2000, report.join('\n'));
        LAB_VERIFY2(probe.answeredShare() >= 0.9, m_lab->diagnostics());
        LAB_VERIFY2(restarts == 0, m_lab->diagnostics());
        QCOMPARE(m_lab->quit(), 0);
    }

    void othersTakingThePinAwayCostLittle_data()
    {
        QTest::addColumn<QStringList>("transport");
        QTest::addColumn<QString>("tunnelServer");
        QTest::addColumn<QString>("attack");
        const struct
        {
            const char *name;
            QStringList transport;
            const char *tunnelServer;
        } engines[] = {{"OpenVPN UDP", {"--protocol", "udp"}, "10.8.0.1"},
                       {"OpenConnect", {"--tunnel", "openconnect", "--protocol", "tcp"}, "198.18.0.1"}};
        for (const auto &engine : engines) {
            QTest::addRow("%s, the pin through a dead next hop", engine.name)
                << engine.transport << engine.tunnelServer << "misroute";
            QTest::addRow("%s, the pin deleted back to back", engine.name)
                << engine.transport << engine.tunnelServer << "unpin";
        }
    }
    // Another user takes the server's host route away through the helper's
    // commands open to every user: deletes it and routes the server through
    // a next hop on the link that nothing answers for, or deletes it some 19
    // times a second for half a minute. The route is not the client's pin,
    // so it is pinned again at once each time, the engine not restarted:
    // traffic back within 2 s of the first; through the second, OpenVPN's
    // tunnel answering most pings (one the storm took is lost, where no pin
    // answered one in ten before; bench/network-follow gives the share
    // beside a quiet tunnel) and OpenConnect's back within 2 s of its end;
    // the server's route through the gateway afterwards.
    void othersTakingThePinAwayCostLittle()
    {
        QFETCH(QStringList, transport);
        QFETCH(QString, tunnelServer);
        QFETCH(QString, attack);
        QVERIFY(m_lab->connectDriver(transport));
        const int before = m_lab->events().size();
        const int logStart = m_lab->driverLog().size();
        TunnelProbe probe(tunnelServer);
        QVERIFY(probe.start());
        QVERIFY(m_attacker->start(attack, m_lab->clientUid(), ConnectionLab::vpnAddress()));
        QElapsedTimer storm;
        storm.start();
        if (attack == "misroute") {
            QTRY_VERIFY_WITH_TIMEOUT(!m_attacker->reported("misrout").isEmpty(), 30000);
            // Two runs of the helper: the last may find the pin back already.
            QTest::qWait(2000);
        } else {
            QTest::qWait(CHURN_MS);
        }
        const QStringList report = m_attacker->stop();
        const qint64 stormMs = storm.elapsed();
        const double share = probe.answeredShare();
        const qint64 silence = probe.longestSilenceMs();
        probe.stop();
        QElapsedTimer after;
        after.start();
        bool back = false;
        while (!back && after.elapsed() < 10000)
            back = ConnectionLab::run("ping", {"-c", "1", "-W", "1", tunnelServer}) == 0;
        const qint64 backMs = back ? after.elapsed() : -1;
        const int restarts = m_lab->events().mid(before).filter(QRegularExpression("^state RECONNECTING")).size();
        const QStringList logged = m_lab->driverLog().mid(logStart).split('\n', Qt::SkipEmptyParts);
        int repins = 0;
        static const QRegularExpression times("pinning them again(?: \\((\\d+) times since the last line\\))?");
        for (const QString &line : logged) {
            const QRegularExpressionMatch match = times.match(line);
            if (match.hasMatch())
                repins += match.captured(1).isEmpty() ? 1 : match.captured(1).toInt();
        }
        // The lines most logged, for the report.
        QMap<QString, int> byLine;
        for (QString line : logged)
            ++byLine[line.remove(QRegularExpression("^\\S+ \\S+ "))];
        QStringList most;
        for (auto it = byLine.cbegin(); it != byLine.cend(); ++it)
            most << QString("%1 %2").arg(it.value(), 6).arg(it.key().left(160));
        std::sort(most.begin(), most.end(), std::greater<QString>());
        qInfo().noquote() << QString("%1: %2 log lines over %3 ms; the most logged:\n%4")
                                 .arg(QTest::currentDataTag())
                                 .arg(logged.size())
                                 .arg(stormMs)
                                 .arg(most.mid(0, 12).join('\n'));
        QString route;
        ConnectionLab::run("ip", {"-4", "route", "show", ConnectionLab::vpnAddress()}, &route);
        qInfo().noquote() << QString("%1: over %2 ms, traffic %3 % of the time (the longest without %4 ms), back "
                                     "%5 ms after the end, re-pins %6, restarts %7; %8")
                                 .arg(QTest::currentDataTag())
                                 .arg(stormMs)
                                 .arg(100 * share, 0, 'f', 1)
                                 .arg(silence)
                                 .arg(backMs)
                                 .arg(repins)
                                 .arg(restarts)
                                 .arg(m_attacker->reported(attack == "unpin" ? "unpinned:" : "misrout").value(0));
        // Through the gateway of the client's network behind the lab's router.
        QVERIFY2(route.contains("via 192.0.2.1 dev eth0"), qPrintable(route));
        LAB_VERIFY2(restarts == 0, m_lab->diagnostics());
        LAB_VERIFY2(backMs >= 0 && backMs <= 2000, m_lab->diagnostics());
        if (attack == "misroute") {
            LAB_VERIFY2(m_attacker->reported("misrouted").size() == 1, report.join('\n'));
            QVERIFY2(repins >= 1 && repins <= 2, qPrintable(QString::number(repins)));
            QVERIFY2(silence <= 2000, qPrintable(QString::number(silence)));
        } else {
            const int runs = m_attacker->reported("unpinned:").value(0).section(' ', 1, 1).toInt();
            QVERIFY2(repins >= runs / 2, qPrintable(QString("%1 re-pins for %2 deletions").arg(repins).arg(runs)));
            if (tunnelServer == "10.8.0.1")
                QVERIFY2(share >= 0.5, qPrintable(QString::number(share)));
            // Told once, as what it is, the line beside the engine's state
            // saying so until the route holds again; the log bounded by the
            // distinct lines of each second, not the deletions.
            const auto phases = [this, before] {
                return m_lab->events().mid(before).filter(QRegularExpression("^phase "));
            };
            LAB_VERIFY2(phases().count("phase connected: way-taken") == 1, phases().join('\n'));
            QTRY_COMPARE_WITH_TIMEOUT(phases().value(phases().size() - 1), QString("phase connected"), 10000);
            const double perSecond = 1000.0 * logged.size() / stormMs;
            QVERIFY2(perSecond <= MAX_STORM_LOG_LINES_PER_SECOND, qPrintable(QString::number(perSecond)));
        }
        QCOMPARE(m_lab->quit(), 0);
    }

    void floodOfWhatOthersCanReach_data() { engines_data(); }
    // Another user floods whatever of the client it can find, its channels
    // and any loopback listener of its user's, with connections as fast as
    // the system takes them. Each connect is a client process's first, and
    // each must succeed: what the flood finds is the client's channels and
    // nothing else, the kernel refuses every one of its connections, and the
    // client never hears of them. With ORVAL_FLOOD_REFERENCE set
    // (bench/flood-bench), the same connects are made without the flood
    // first, for the figures beside them.
    void floodOfWhatOthersCanReach()
    {
        QFETCH(QString, engine);
        if (qEnvironmentVariableIsSet("ORVAL_FLOOD_REFERENCE"))
            qInfo().noquote() << "Without a flood:" << connectRepeatedly(engine).summary();
        QVERIFY(m_attacker->start("flood", m_lab->clientUid()));
        const int floodLogStart = m_lab->driverLog().size();
        const Connects connects = connectRepeatedly(engine);
        const QStringList report = m_attacker->stop();
        const QStringList flooded = m_attacker->reported("flooded ");
        static const QRegularExpression attempts("(\\d+) attempts");
        long long tried = 0;
        for (const QString &line : flooded)
            tried += attempts.match(line).captured(1).toLongLong();
        qInfo().noquote() << QString("Under the flood: %1, each connect a client process's first; %2 channels "
                                     "flooded with %3 connection attempts")
                                 .arg(connects.summary())
                                 .arg(flooded.size())
                                 .arg(tried);
        LAB_VERIFY2(connects.failures.isEmpty(), connects.failures.join('\n') + "\n" + diagnostics(report));
        // The flood found each client process's channels, and the kernel
        // refused all it tried there.
        const QStringList channels = channelsIn(m_lab->driverLog().mid(floodLogStart));
        QCOMPARE(channels.size(), FLOOD_CONNECTS * CHANNELS);
        static const QRegularExpression counts("^flooded (\\S+): (\\d+) attempts, (\\d+) refused \\((\\d+) Permission "
                                               "denied\\), 0 connected$");
        for (const QString &channel : channels) {
            const QStringList lines =
                flooded.filter(QRegularExpression("^flooded " + QRegularExpression::escape(channel) + ":"));
            QCOMPARE(lines.size(), 1);
            const QRegularExpressionMatch match = counts.match(lines.first());
            QVERIFY2(match.hasMatch() && match.captured(2).toLongLong() > 0 && match.captured(2) == match.captured(3)
                         && match.captured(3) == match.captured(4),
                     qPrintable(lines.first()));
        }
        // And it found nothing else to go for: no loopback listener of the
        // client's user, nor another socket, where the kernel might have let
        // it in.
        static const QRegularExpression place("^flooded (\\S+): ");
        QStringList reached;
        for (const QString &line : flooded)
            reached << place.match(line).captured(1);
        reached.sort();
        QStringList expected = channels;
        expected.sort();
        QCOMPARE(reached, expected);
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
