// The running connection's model: which connection its readers see after
// each message, the latest state, the phase with a held end's notice, and
// the own location.
#include "../gui/MapTestSites.h"

#include "catalogue/ConnectionSessionModel.h"
#include "catalogue/NullConnectionParameters.h"
#include "core/ErrorMessage.h"
#include "core/VpnConnectionState.h"
#include "core/VpnStartupProgress.h"
#include "core/VpnStartupResult.h"
#include "core/VpnTerminationReport.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Every test site shares a country code and coordinates; only the city tells sites apart, and the
// city is all the tables compare.
HalvorixServerSite siteNamed(const QString &city)
{
    return MapTestSites::site(QStringLiteral("XXX"), city, 10, 20);
}

// "-" names no parameters.
QSharedPointer<ConnectionParameters> to(const QString &city)
{
    // "-" yields a null pointer, so a message can carry no parameters. Any other name builds new
    // parameters for that city's site on each call.
    return city == QLatin1String("-") ? QSharedPointer<ConnectionParameters>()
                                      : MapTestSites::connectionTo(siteNamed(city));
}

// A connection that describes itself, as a notice's detail quotes it.
class DescribedConnection : public NullConnectionParameters
{
public:
    // The text is fixed so the held notice's informative text can be compared exactly, after the
    // way-out sentence and a blank line.
    QString getConnectionInfo() const override { return QStringLiteral("Oslo over UDP 1194"); }
};

// The messages of a row: those naming one city name one connection, as the
// messages of one connection share its parameters.
class Messages
{
public:
    // One message: "start CITY", "progress CITY" (a later stage of a start),
    // "state CITY" (a change of the engine's state) or "failure CITY" (a
    // failure told alone).
    void deliver(ConnectionSessionModel &session, const QString &step);

private:
    // Parameters are made the first time a city is named and reused afterwards. Every message
    // naming that city then carries the same pointer, as the messages of one connection do.
    QHash<QString, QSharedPointer<ConnectionParameters>> m_connections;
};

void Messages::deliver(ConnectionSessionModel &session, const QString &step)
{
    // The kind is the word before the first space and the city is the rest. For example, "start
    // Oslo" gives "start" and "Oslo", and "start -" gives "start" and "-".
    const QString kind = step.section(' ', 0, 0);
    const QString city = step.section(' ', 1);
    if (!m_connections.contains(city))
        m_connections.insert(city, to(city));
    const QSharedPointer<ConnectionParameters> parameters = m_connections.value(city);
    // Start and progress differ only in the stage, INITIAL or RUNNING. In the tables only INITIAL
    // changes the session's connection.
    if (kind == QLatin1String("start") || kind == QLatin1String("progress")) {
        session.onVpnStartupProgress(VpnStartupProgress(parameters, VpnStartupProgress::INIT_CONNECTION,
                                                        kind == QLatin1String("start") ? VpnStartupProgress::INITIAL
                                                                                       : VpnStartupProgress::RUNNING));
        return;
    }
    // "state" sets CONNECTED with a local address. "failure" records a failure without naming a
    // state, which changesAnnounced hears as "n/a".
    VpnConnectionState state(parameters);
    if (kind == QLatin1String("state"))
        state.updateState(QStringLiteral("CONNECTED"), QString(), QStringLiteral("10.8.0.6"), QString());
    else if (kind == QLatin1String("failure"))
        state.updateFailure(ConnectionFailure(QStringLiteral("refused"), QStringLiteral("UDP 1194")));
    else
        qFatal("Unknown step in the test table: %s", qPrintable(step));
    session.onUpdateState(state);
}

// The phases and notices of a row; "held" and "notice" name one held end,
// "held again" and "notice again" a second one.
class LifeSteps
{
public:
    // "starting", "connected", "ending", "idle", "held", "held again", "notice",
    // "notice again", "other notice" (a notice of no held end), "answered"
    // (the first notice's event closed), "another answered" (another event closed).
    void deliver(ConnectionSessionModel &session, const QString &step);
    // "first" or "second", the held end of that notice.
    QString heldEnd(quint64 noticeId) const
    {
        // Maps a released notice id back to the step that held it. "?" stands for an id of neither
        // notice, which no row expects to hear.
        return noticeId == m_notice.getId() ? "first" : noticeId == m_secondNotice.getId() ? "second" : "?";
    }

private:
    // The two notices have separate ids, compared in heldEnd. The second word of each message,
    // "first" or "second", is what phaseAndHeldNotice reads back from the held notice.
    const ErrorMessage m_notice = ErrorMessage(to("Oslo"), true, "Disconnected: first", "held");
    const ErrorMessage m_secondNotice = ErrorMessage(to("Oslo"), true, "Disconnected: second", "held");
};

void LifeSteps::deliver(ConnectionSessionModel &session, const QString &step)
{
    using Stage = ConnectionPhase::Stage;
    // The four plain stages each become a phase with Reason::None and no failure.
    const QMap<QString, Stage> stages {{"starting", Stage::Starting},
                                       {"connected", Stage::Connected},
                                       {"ending", Stage::Ending},
                                       {"idle", Stage::Idle}};
    if (stages.contains(step)) {
        session.onConnectionPhase(
            ConnectionPhase(stages.value(step), ConnectionPhase::Reason::None, ConnectionFailure(), true));
    } else if (step == "held" || step == "held again") {
        // A held phase carries the id of the notice that belongs to it, and the session keeps as
        // held only a notice with that id.
        const quint64 id = (step == "held" ? m_notice : m_secondNotice).getId();
        session.onConnectionPhase(
            ConnectionPhase(Stage::Held, ConnectionPhase::Reason::Unasked, ConnectionFailure(), true, id));
    } else if (step == "notice") {
        session.onReceiveFatalErrorMessage(m_notice);
    } else if (step == "notice again") {
        session.onReceiveFatalErrorMessage(m_secondNotice);
    } else if (step == "answered") {
        session.onEventClosed(m_notice.getId());
    } else if (step == "another answered") {
        // An id offset from the first notice's stands for some other event being closed.
        session.onEventClosed(m_notice.getId() + 1000);
    } else if (step == "other notice") {
        // A fresh notice whose id no held phase names.
        session.onReceiveFatalErrorMessage(ErrorMessage(to("Oslo"), true, "Could not connect: other", ""));
    } else {
        qFatal("Unknown step in the test table: %s", qPrintable(step));
    }
}

} // namespace

class TestConnectionSessionModel : public QObject
{
    Q_OBJECT

private slots:
    void connectionAfterMessages_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("city");
        // With nothing heard, the site has no city and the parameters are null.
        QTest::newRow("nothing heard") << QStringList() << "";
        // The loading page shows the site before the engine reports a state.
        QTest::newRow("a start names its site") << QStringList {"start Oslo"} << "Oslo";
        QTest::newRow("a new start after a connection")
            << QStringList {"start Oslo", "state Oslo", "start Lima"} << "Lima";
        // A progress message naming Lima after Oslo's start leaves Oslo in place, since only a
        // start names the site.
        QTest::newRow("later stages keep it") << QStringList {"start Oslo", "progress Lima"} << "Oslo";
        // A tray or window attached while connected hears the state alone.
        QTest::newRow("a state names its site") << QStringList {"state Oslo"} << "Oslo";
        QTest::newRow("a failure told alone keeps it") << QStringList {"start Oslo", "failure Lima"} << "Oslo";
        // A start without parameters does not clear the connection the earlier state named.
        QTest::newRow("a start without parameters keeps it") << QStringList {"state Oslo", "start -"} << "Oslo";
    }

    void connectionAfterMessages()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, city);
        ConnectionSessionModel session;
        Messages messages;
        for (const QString &step : steps)
            messages.deliver(session, step);
        // Checks that the site, whether parameters exist, and the parameters' own site all agree.
        QCOMPARE(session.site().getCity(), city);
        QCOMPARE(session.parameters().isNull(), city.isEmpty());
        if (session.parameters())
            QCOMPARE(session.parameters()->getServerSite().getCity(), city);
    }

    // The map's public IP comes from the latest state, of whatever kind.
    void stateIsTheLatestOfAnyKind()
    {
        ConnectionSessionModel session;
        // Before any state arrives, public-IP detection reports that nothing was detected.
        QCOMPARE(session.state().getPublicIpDetectionState(), VpnConnectionState::NOTHING_DETECTED);
        VpnConnectionState state(to("Oslo"));
        state.updatedDetectedPublicIp(VpnConnectionState::FOUND, QHostAddress(QStringLiteral("203.0.113.7")), 1);
        session.onUpdateState(state);
        QCOMPARE(session.state().getDetectedPublicIpAddress(), QHostAddress(QStringLiteral("203.0.113.7")));
        // A start carries no state, so the address detected earlier is still shown.
        Messages().deliver(session, "start Lima");
        QCOMPARE(session.state().getDetectedPublicIpAddress(), QHostAddress(QStringLiteral("203.0.113.7")));
        // The same state object is changed to QUERYING and delivered again; the latest delivery
        // wins even though it no longer holds an address.
        state.updatedDetectedPublicIp(VpnConnectionState::QUERYING, QHostAddress(), 2);
        session.onUpdateState(state);
        QCOMPARE(session.state().getPublicIpDetectionState(), VpnConnectionState::QUERYING);
    }

    // What the readers hear, and what the session holds as they hear it.
    void changesAnnounced_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("a start") << QStringList {"start Oslo"} << QStringList {"parameters Oslo"};
        QTest::newRow("later stages tell nothing")
            << QStringList {"start Oslo", "progress Oslo", "progress Lima"} << QStringList {"parameters Oslo"};
        QTest::newRow("a start again with the same parameters")
            << QStringList {"start Oslo", "start Oslo"} << QStringList {"parameters Oslo", "parameters Oslo"};
        // A start without parameters emits nothing at all, so the lambda below never dereferences
        // null parameters.
        QTest::newRow("a start without parameters tells nothing") << QStringList {"start -"} << QStringList {};
        QTest::newRow("the states of the started connection")
            << QStringList {"start Oslo", "state Oslo", "failure Oslo"}
            << QStringList {"parameters Oslo", "state CONNECTED Oslo", "state n/a Oslo"};
        // A reader attached while connected: the parameters come before their state.
        QTest::newRow("a state names its connection")
            << QStringList {"state Oslo"} << QStringList {"parameters Oslo", "state CONNECTED Oslo"};
        // A state naming a different connection first announces its parameters, then the state.
        QTest::newRow("a state names another connection")
            << QStringList {"start Oslo", "state Lima"}
            << QStringList {"parameters Oslo", "parameters Lima", "state CONNECTED Lima"};
        // A failure for Lima told alone is announced as Oslo's state, because it does not replace
        // the parameters.
        QTest::newRow("a failure told alone keeps the parameters")
            << QStringList {"start Oslo", "failure Lima"} << QStringList {"parameters Oslo", "state n/a Oslo"};
    }

    void changesAnnounced()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, heard);
        ConnectionSessionModel session;
        QStringList told;
        // The lambda runs while the signal is being emitted, so it sees what the session holds at
        // that moment; the site must already match the new parameters.
        connect(&session, &ConnectionSessionModel::parametersChanged, this, [&] {
            told << "parameters " + session.parameters()->getServerSite().getCity();
            QCOMPARE(session.site().getCity(), session.parameters()->getServerSite().getCity());
        });
        connect(&session, &ConnectionSessionModel::stateChanged, this,
                [&] { told << "state " + session.state().getState() + ' ' + session.site().getCity(); });
        Messages messages;
        for (const QString &step : steps)
            messages.deliver(session, step);
        QCOMPARE(told, heard);
    }

    // What the readers hear of the phase, and which notice the session holds
    // as they hear it: only the held end's, and only while it holds.
    void phaseAndHeldNotice_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("heard");
        QTest::addColumn<QString>("held");
        QTest::newRow("a connection that ends unheld")
            << QStringList {"starting", "connected", "ending", "idle"}
            << QStringList {"phase starting", "phase connected", "phase ending", "phase idle"} << "";
        // Delivering the phase the session already holds emits nothing.
        QTest::newRow("the same phase again tells nothing")
            << QStringList {"connected", "connected"} << QStringList {"phase connected"} << "";
        QTest::newRow("a held end and its notice")
            << QStringList {"ending", "held", "notice"} << QStringList {"phase ending", "phase held", "notice first"}
            << "first";
        QTest::newRow("a notice of no held end is not kept")
            << QStringList {"held", "other notice", "notice again"} << QStringList {"phase held"} << "";
        // A notice that arrives before its held phase is not adopted when that phase comes.
        QTest::newRow("before its phase, a notice is not the held one")
            << QStringList {"notice", "held"} << QStringList {"phase held"} << "";
        // Leaving the held phase releases the hold after announcing the new phase, and reports the
        // id of the notice that was held.
        QTest::newRow("answered: released")
            << QStringList {"held", "notice", "idle"}
            << QStringList {"phase held", "notice first", "phase idle", "released first"} << "";
        QTest::newRow("connect again: released")
            << QStringList {"held", "notice", "starting"}
            << QStringList {"phase held", "notice first", "phase starting", "released first"} << "";
        // The release is reported even when the held end's notice never arrived.
        QTest::newRow("released before its notice came")
            << QStringList {"held", "idle", "notice"} << QStringList {"phase held", "phase idle", "released first"}
            << "";
        QTest::newRow("a second held end")
            << QStringList {"held", "notice", "idle", "held again", "notice again"}
            << QStringList {"phase held", "notice first", "phase idle", "released first", "phase held", "notice second"}
            << "second";
        // Closing the held notice's event removes it without a phase change or a release signal.
        QTest::newRow("its event closed: no notice left")
            << QStringList {"held", "notice", "answered"} << QStringList {"phase held", "notice first"} << "";
        QTest::newRow("another event closed: the notice stays")
            << QStringList {"held", "notice", "another answered"} << QStringList {"phase held", "notice first"}
            << "first";
        // A new held end releases the first; its own notice has not come yet, so nothing is held
        // at the end.
        QTest::newRow("one held end after another")
            << QStringList {"held", "notice", "held again"}
            << QStringList {"phase held", "notice first", "phase held", "released first"} << "";
    }

    void phaseAndHeldNotice()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, heard);
        QFETCH(QString, held);
        ConnectionSessionModel session;
        QStringList told;
        // Gives the second word of the held notice's message, "first" or "second", or an empty
        // string when no notice is held.
        const auto heldText = [&session] {
            return session.heldNotice() ? session.heldNotice()->getMessage().section(' ', 1) : QString();
        };
        connect(&session, &ConnectionSessionModel::phaseChanged, this, [&] {
            // Only the first word of the phase's text is recorded, enough to name the stage.
            told << "phase " + session.phase().toString().section(' ', 0, 0);
            // The notice of an end no longer held is gone as the phase goes.
            if (!session.phase().isHeld())
                QCOMPARE(heldText(), QString());
        });
        connect(&session, &ConnectionSessionModel::heldNoticeCame, this, [&] { told << "notice " + heldText(); });
        LifeSteps life;
        // holdReleased carries the released notice's id, and LifeSteps names which held end it
        // was.
        connect(&session, &ConnectionSessionModel::holdReleased, this,
                [&](quint64 noticeId) { told << "released " + life.heldEnd(noticeId); });
        for (const QString &step : steps)
            life.deliver(session, step);
        QCOMPARE(told, heard);
        QCOMPARE(heldText(), held);
    }

    void heldNoticeNamesTheReachableWaysOut_data()
    {
        QTest::addColumn<QStringList>("wayOuts");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<int>("changes");
        const QString answerOnly = "No traffic leaves outside the VPN until you answer the notice.";
        const QString every =
            "No traffic leaves outside the VPN until you answer the notice, disconnect or connect again.";
        QTest::newRow("untold: the answer alone") << QStringList() << answerOnly << 0;
        QTest::newRow("a tray's menu") << QStringList {"every"} << every << 1;
        QTest::newRow("the tray gone again") << QStringList {"every", "answer"} << answerOnly << 2;
        // Setting the way out the session already holds does not emit wayOutChanged again, so the
        // count stays at one.
        QTest::newRow("the same again tells nothing") << QStringList {"every", "every"} << every << 1;
    }

    // The held notice, as the views present it, names the ways out the user
    // can reach, the same event still (its answer closes it), after the
    // connection's own description.
    void heldNoticeNamesTheReachableWaysOut()
    {
        QFETCH(QStringList, wayOuts);
        QFETCH(QString, sentence);
        ConnectionSessionModel session;
        const QSharedPointer<ConnectionParameters> oslo(new DescribedConnection);
        // The notice is built with the detail for every way out; the session rebuilds its
        // informative text for the way out currently set.
        const ErrorMessage notice(oslo, true, "Disconnected: the server ended the connection.",
                                  ConnectionPhase::heldNoticeDetail(ConnectionPhase::WayOut::AnswerDisconnectOrConnect,
                                                                    oslo->getConnectionInfo()));
        // A held phase naming this notice's id, so the notice that follows becomes the held one.
        session.onConnectionPhase(ConnectionPhase(ConnectionPhase::Stage::Held, ConnectionPhase::Reason::Unasked,
                                                  ConnectionFailure(), true, notice.getId()));
        session.onReceiveFatalErrorMessage(notice);
        // The spy is attached after the notice arrives, so it counts only the changes made by
        // setWayOut.
        QSignalSpy changes(&session, &ConnectionSessionModel::wayOutChanged);
        for (const QString &wayOut : wayOuts)
            session.setWayOut(wayOut == "every" ? ConnectionPhase::WayOut::AnswerDisconnectOrConnect
                                                : ConnectionPhase::WayOut::AnswerOnly);
        QTEST(int(changes.size()), "changes");
        QCOMPARE(session.heldWayOut(), sentence);
        QVERIFY(session.heldNotice());
        QCOMPARE(session.heldNotice()->getId(), notice.getId());
        QCOMPARE(session.heldNotice()->getMessage(), notice.getMessage());
        // The text is the current way-out sentence, a blank line, then the connection's own
        // description; the id and message stay those of the notice.
        QCOMPARE(session.heldNotice()->getInformativeText(), sentence + "\n\nOslo over UDP 1194");
    }

    // Whether a start or an engine runs, and whether the run ended, held
    // here alone for the tray, the map, the windows and the quit: "p" an
    // attempt's first progress message, "s" a started result, "a" an aborted
    // result, "c" a failed preliminary check, "u" a state report (a reader
    // attached during a run hears it replayed without a start), "t" the
    // termination report. `ends`: runEnded told, once per run.
    void run_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<bool>("starting");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<int>("ends");
        QTest::addColumn<int>("runChanges");

        QTest::newRow("idle") << "" << false << false << false << 0 << 0;
        QTest::newRow("start-up") << "p" << true << false << false << 0 << 1;
        QTest::newRow("started, no state yet") << "ps" << false << true << false << 0 << 2;
        QTest::newRow("connected") << "psu" << false << true << false << 0 << 2;
        // A state with no start before it counts as running but emits no runChanged, as a reader
        // attached mid-run would hear it.
        QTest::newRow("a state with no start before it") << "u" << false << true << false << 0 << 0;
        QTest::newRow("aborted start-up") << "pa" << false << false << true << 1 << 2;
        QTest::newRow("failed checks") << "pc" << false << false << true << 1 << 2;
        QTest::newRow("engine ended") << "psut" << false << false << true << 1 << 3;
        QTest::newRow("engine ended during its start") << "pst" << false << false << true << 1 << 3;
        // A second termination report adds neither an end nor a run change.
        QTest::newRow("its end reported twice") << "psutt" << false << false << true << 1 << 3;
        // A new attempt after an end counts as starting and clears the ended flag; the changes are
        // p, s, t and p, four in all, and the earlier end stays counted once.
        QTest::newRow("second attempt") << "psutp" << true << false << false << 1 << 4;
    }
    void run()
    {
        QFETCH(QString, events);
        ConnectionSessionModel session;
        const QSharedPointer<ConnectionParameters> parameters = to("Oslo");
        QSignalSpy ends(&session, &ConnectionSessionModel::runEnded);
        QSignalSpy runChanges(&session, &ConnectionSessionModel::runChanged);
        // Each letter is one message, and all of them name the same parameters.
        for (const QChar event : events) {
            switch (event.toLatin1()) {
            case 'p':
                session.onVpnStartupProgress(
                    VpnStartupProgress(parameters, VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::INITIAL));
                break;
            case 's': session.onVpnStartupResult(VpnStartupResult(parameters, VpnStartupResult::STARTED, "", 0)); break;
            case 'a': session.onVpnStartupResult(VpnStartupResult(parameters, VpnStartupResult::ABORTED, "", 0)); break;
            case 'c':
                session.onVpnStartupResult(
                    VpnStartupResult(parameters, VpnStartupResult::PRELIMINARY_CHECKS_FAILED, "", 1));
                break;
            case 'u': session.onUpdateState(VpnConnectionState(parameters)); break;
            case 't': session.vpnTerminated(VpnTerminationReport(parameters)); break;
            }
        }
        QTEST(session.isStarting(), "starting");
        QTEST(session.isRunning(), "running");
        // In every row, active means starting or running.
        QCOMPARE(session.isActive(), session.isStarting() || session.isRunning());
        QTEST(session.hasEnded(), "ended");
        QTEST(int(ends.size()), "ends");
        QTEST(int(runChanges.size()), "runChanges");
    }

    // A new start shows nothing of the run before it: no state of its own,
    // no line, no counts, until its own come.
    void aStartForgetsTheRunBefore()
    {
        ConnectionSessionModel session;
        VpnConnectionState waiting(to("Oslo"));
        waiting.updateState(QStringLiteral("WAIT"), QString(), QString(), QString());
        waiting.updateWaitingFor(QStringLiteral("Waiting for the server's first answer"));
        // A waiting state carries the line shown for the attempt.
        session.onUpdateState(waiting);
        QCOMPARE(session.attemptLine(), QString("Waiting for the server's first answer"));
        session.onUpdateByteCount(ByteCount(1, 2));
        session.vpnTerminated(VpnTerminationReport(to("Oslo")));
        // After the old run's byte count and termination, a start for another site must clear the
        // state, the attempt line and the count.
        session.onVpnStartupProgress(
            VpnStartupProgress(to("Bergen"), VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::INITIAL));
        QVERIFY(!session.hasState());
        QCOMPARE(session.attemptLine(), QString());
        QVERIFY(!session.byteCount());
    }

    void ownLocation_data()
    {
        QTest::addColumn<GeoLocation>("location");
        QTest::addColumn<bool>("set");
        // Only a location with both coordinates non-zero counts as set; a zero latitude or a zero
        // longitude leaves it unset.
        QTest::newRow("Vienna") << GeoLocation(48.21, 16.37, QStringLiteral("AT")) << true;
        QTest::newRow("nothing") << GeoLocation() << false;
        QTest::newRow("on the equator") << GeoLocation(0.0, 16.37) << false;
        QTest::newRow("on the prime meridian") << GeoLocation(51.48, 0.0) << false;
    }

    void ownLocation()
    {
        QFETCH(GeoLocation, location);
        QFETCH(bool, set);
        // A location given at construction follows the same rule as one set later, and the
        // coordinates are returned as given.
        const ConnectionSessionModel stored(location);
        QCOMPARE(stored.hasOwnLocation(), set);
        QCOMPARE(stored.ownLocation().getLatitude(), location.getLatitude());

        ConnectionSessionModel found;
        QSignalSpy changed(&found, &ConnectionSessionModel::ownLocationChanged);
        found.setOwnLocation(location);
        // setOwnLocation emits once even when the location does not count as set.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(found.hasOwnLocation(), set);
        QCOMPARE(found.ownLocation().getLongitude(), location.getLongitude());
        QCOMPARE(found.ownLocation().getCountryCode(), location.getCountryCode());
    }
};

QTEST_GUILESS_MAIN(TestConnectionSessionModel)
#include "tst_connectionsessionmodel.moc"
