/*
 * Checks that VpnFrontendDispatcher passes each call to every attached frontend, in the order the
 * frontends were added, and what it replays to a frontend attached later. Each test drives a
 * dispatcher and attaches RecordingFrontend instances that append "name:call" lines to one shared
 * log, then compares that log with the expected lines. A late frontend gets the progress since the
 * newest INIT_CONNECTION plus one kept status, which a state, a result or a password request
 * replaces. Further tests cover null, unknown and duplicate frontends, list changes made inside a
 * call, and the type queries.
 */
#include "RecordingFrontend.h"
#include "backend/VpnFrontendDispatcher.h"

#include <QTest>

using Params = QSharedPointer<ConnectionParameters>;

namespace {

// Adds nothing to RecordingFrontend; its distinct type is what containsFrontendOfType,
// containsOnlyFrontendsOfType and detachAllFrontendsOfType tell apart in typeQueries.
class TrayLike : public RecordingFrontend
{
public:
    using RecordingFrontend::RecordingFrontend;
};

// A second distinct subclass for the type queries; an empty dispatcher counts as holding only
// DaemonLike frontends, as nullFrontendIsIgnored and typeQueries check.
class DaemonLike : public RecordingFrontend
{
public:
    using RecordingFrontend::RecordingFrontend;
};

VpnStartupProgress progress(const QString &key, VpnStartupProgress::ProgressState state)
{
    // Built with null ConnectionParameters; the log records the key, as in "progress
    // INIT_CONNECTION".
    return VpnStartupProgress(Params(), key, state);
}

VpnStartupResult result(VpnStartupResult::ResultType type, const QString &message)
{
    // Built with null parameters; the log shows the message text, as in "result VPN started".
    return VpnStartupResult(Params(), type, message, 0);
}

} // namespace

class TestDispatcher : public QObject
{
    Q_OBJECT

    QStringList m_log;
    QSharedPointer<RecordingFrontend> frontend(const QString &name)
    {
        // Every frontend writes into the same m_log, so one list shows both which frontend heard a
        // call and the order across frontends.
        return QSharedPointer<RecordingFrontend>(new RecordingFrontend(name, m_log));
    }

private slots:
    // Qt Test runs init before each test function, so every test starts from an empty log.
    void init() { m_log.clear(); }

    void everyCallReachesEveryFrontendInOrder()
    {
        VpnFrontendDispatcher dispatcher;
        dispatcher.add(frontend("A"));
        dispatcher.add(frontend("B"));
        VpnConnectionState state {Params()};
        // The log names the state by this string, giving "state CONNECTED" below.
        state.updateState("CONNECTED", "", "", "");

        dispatcher.onVpnStartupProgress(progress(VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::INITIAL));
        dispatcher.onVpnStartupResult(result(VpnStartupResult::STARTED, "VPN started"));
        dispatcher.onUpdateState(state);
        dispatcher.onReceiveErrorMessage(ErrorMessage::GetErrorMessage(Params(), "e", "i"));
        dispatcher.onReceiveFatalErrorMessage(ErrorMessage(Params(), true, "f", "i"));
        dispatcher.vpnPasswordRequest(PasswordRequestMessage(Params(), 1));
        dispatcher.onUpdateByteCount(ByteCount(42, 7));
        dispatcher.onConnected();
        dispatcher.onNewConfigWasDownloaded();
        dispatcher.onEventClosed(99);
        dispatcher.showFrontend();
        dispatcher.hideFrontend();
        dispatcher.toggleVisibility();
        dispatcher.vpnTerminated(VpnTerminationReport(Params()));

        // One entry per call above, in call order; the log shows the ErrorMessage text, the
        // password request's number and the first ByteCount value.
        const QStringList calls = {"progress INIT_CONNECTION",
                                   "result VPN started",
                                   "state CONNECTED",
                                   "error e",
                                   "fatal f",
                                   "password 1",
                                   "bytes 42",
                                   "connected",
                                   "newconfig",
                                   "closed",
                                   "show",
                                   "hide",
                                   "toggle",
                                   "terminated"};
        QStringList expected;
        // The expected order is call by call: both frontends hear one call before either hears the
        // next, and A comes before B because A was added first.
        for (const QString &call : calls)
            expected << "A:" + call << "B:" + call;
        QCOMPARE(m_log, expected);
    }

    void lateFrontendGetsProgressAndLastState()
    {
        VpnFrontendDispatcher dispatcher;
        const VpnStartupProgress init = progress(VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::INITIAL);
        const VpnStartupProgress checks = progress(VpnStartupProgress::PRELIMINARY_CHECKS, VpnStartupProgress::SUCCESS);
        const VpnStartupProgress starting = progress(VpnStartupProgress::OPENVPN_STARTING, VpnStartupProgress::RUNNING);
        VpnConnectionState state {Params()};
        state.updateState("CONNECTED", "", "", "");
        dispatcher.onVpnStartupProgress(init);
        dispatcher.onVpnStartupProgress(checks);
        dispatcher.onVpnStartupProgress(starting);
        // The state sent next replaces this result as the one kept status, so only the state is
        // replayed below.
        dispatcher.onVpnStartupResult(result(VpnStartupResult::STARTED, "VPN started"));
        dispatcher.onUpdateState(state);
        // Byte counts and error messages are delivered live only: they are not replayed, and they
        // do not displace the kept state.
        dispatcher.onUpdateByteCount(ByteCount(1, 1));
        dispatcher.onReceiveErrorMessage(ErrorMessage::GetErrorMessage(Params(), "e", "i"));

        QSharedPointer<RecordingFrontend> late = frontend("L");
        // add replays at once: all three progress steps in their order, then the kept state, and
        // nothing else.
        dispatcher.add(late);
        QCOMPARE(m_log, (QStringList {"L:progress INIT_CONNECTION", "L:progress PRELIMINARY_CHECKS",
                                      "L:progress OPENVPN_STARTING", "L:state CONNECTED"}));
        // Replayed messages are the same events: a later close names them.
        QCOMPARE(late->ids, (QList<quint64> {init.getId(), checks.getId(), starting.getId(), state.getId()}));
    }

    void lateFrontendGetsTheResultUntilAStateReplacesIt()
    {
        VpnFrontendDispatcher dispatcher;
        dispatcher.onVpnStartupProgress(progress(VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::INITIAL));
        dispatcher.onVpnStartupResult(result(VpnStartupResult::STARTED, "VPN started"));
        dispatcher.add(frontend("L"));
        // With no state after it, the result stays the kept status and is replayed after the
        // progress.
        QCOMPARE(m_log, (QStringList {"L:progress INIT_CONNECTION", "L:result VPN started"}));
    }

    // The phase and a held end's notice are the session model's to keep: a
    // window made later reads them there, and a replay as well would present
    // the notice twice. The frontends attached meanwhile hear them live.
    void phasesAndNoticesAreNotReplayed()
    {
        VpnFrontendDispatcher dispatcher;
        dispatcher.add(frontend("early"));
        const ErrorMessage notice(Params(), true, "Disconnected.", "i");
        const ConnectionPhase heldPhase(ConnectionPhase::Stage::Held, ConnectionPhase::Reason::Unasked,
                                        ConnectionFailure(ConnectionFailure::ENGINE_STOPPED), true, notice.getId());
        dispatcher.onConnectionPhase(heldPhase);
        dispatcher.onReceiveFatalErrorMessage(notice);
        dispatcher.add(frontend("late"));
        // The log renders a phase as its stage, "(not asked)" for the Unasked reason, then the
        // failure's cause.
        QCOMPARE(m_log, (QStringList {"early:phase held (not asked): engine-stopped", "early:fatal Disconnected."}));
    }

    void lastStatusKeepsOnlyTheNewest()
    {
        VpnFrontendDispatcher dispatcher;
        VpnConnectionState state {Params()};
        state.updateState("WAIT", "", "", "");
        dispatcher.onUpdateState(state);
        // The password request takes the single status slot, so the earlier WAIT state is not
        // replayed; no progress was sent, so nothing comes before it.
        dispatcher.vpnPasswordRequest(PasswordRequestMessage(Params(), 2));
        dispatcher.add(frontend("L"));
        QCOMPARE(m_log, QStringList {"L:password 2"});
    }

    void storedStateIsACopyTakenAtTheTime()
    {
        VpnFrontendDispatcher dispatcher;
        VpnConnectionState state {Params()};
        state.updateState("AUTH", "", "", "");
        // The dispatcher keeps its own copy of the state as passed, so the change made below to
        // the same object does not reach the replay.
        dispatcher.onUpdateState(state);
        state.updateState("CONNECTED", "", "", ""); // the backend's live object changes later
        dispatcher.add(frontend("L"));
        QCOMPARE(m_log, QStringList {"L:state AUTH"});
    }

    void blankPictureAfterTheConnectionEnds_data()
    {
        // The values 0, 1 and 2 pick the ending applied after a failed preliminary check, as the
        // row names say.
        QTest::addColumn<int>("ending");
        QTest::newRow("aborted") << 0;
        QTest::newRow("checks failed") << 1;
        QTest::newRow("terminated") << 2;
    }

    void blankPictureAfterTheConnectionEnds()
    {
        QFETCH(int, ending);
        VpnFrontendDispatcher dispatcher;
        dispatcher.onVpnStartupProgress(progress(VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::INITIAL));
        dispatcher.onVpnStartupProgress(progress(VpnStartupProgress::PRELIMINARY_CHECKS, VpnStartupProgress::FAILED));
        // Each of the three endings clears both the progress history and the kept status, so the
        // frontend attached next gets no replay.
        if (ending == 0)
            dispatcher.onVpnStartupResult(result(VpnStartupResult::ABORTED, "Aborted by the user."));
        else if (ending == 1)
            dispatcher.onVpnStartupResult(result(VpnStartupResult::PRELIMINARY_CHECKS_FAILED, "x"));
        else
            dispatcher.vpnTerminated(VpnTerminationReport(Params()));
        dispatcher.add(frontend("L"));
        QVERIFY(m_log.isEmpty());
    }

    void newStartupDropsTheOldHistory()
    {
        VpnFrontendDispatcher dispatcher;
        VpnConnectionState state {Params()};
        dispatcher.onVpnStartupProgress(progress(VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::INITIAL));
        dispatcher.onVpnStartupProgress(progress(VpnStartupProgress::PRELIMINARY_CHECKS, VpnStartupProgress::SUCCESS));
        dispatcher.onUpdateState(state);
        // A second INIT_CONNECTION starts a new history: the two earlier progress steps and the
        // kept state are dropped, leaving only this step.
        dispatcher.onVpnStartupProgress(progress(VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::INITIAL));
        dispatcher.add(frontend("L"));
        QCOMPARE(m_log, QStringList {"L:progress INIT_CONNECTION"});
    }

    void nullFrontendIsIgnored()
    {
        VpnFrontendDispatcher dispatcher;
        // A null pointer is not kept: the call below reaches no frontend, and the dispatcher stays
        // empty.
        dispatcher.add(QSharedPointer<VpnFrontend>());
        dispatcher.showFrontend();
        QVERIFY(dispatcher.containsOnlyFrontendsOfType<DaemonLike>());
    }

    void removingAnUnknownFrontendWarns()
    {
        VpnFrontendDispatcher dispatcher;
        QSharedPointer<RecordingFrontend> attached = frontend("A");
        QSharedPointer<RecordingFrontend> stranger = frontend("S");
        dispatcher.add(attached);
        // This is the exact debug line remove prints when the pointer matches no attached
        // frontend; A stays attached.
        QTest::ignoreMessage(QtDebugMsg, "VpnFrontendDispatcher Warning: frontend could not be removed.");
        dispatcher.remove(stranger.data());
        dispatcher.showFrontend();
        QCOMPARE(m_log, QStringList {"A:show"});

        // Removing by raw pointer works for an attached frontend; afterwards showFrontend reaches
        // nobody, so the log does not change.
        dispatcher.remove(attached.data());
        dispatcher.showFrontend();
        QCOMPARE(m_log, QStringList {"A:show"});
    }

    void removeTakesTheFirstEntryOnly()
    {
        VpnFrontendDispatcher dispatcher;
        QSharedPointer<RecordingFrontend> twice = frontend("T");
        dispatcher.add(twice);
        // The same frontend is held twice; remove drops one entry, so one show still reaches T.
        dispatcher.add(twice);
        dispatcher.remove(twice.data());
        dispatcher.showFrontend();
        QCOMPARE(m_log, QStringList {"T:show"});
    }

    // The run mode detaches every frontend at once on its way out; a frontend
    // attached afterwards still gets the connection's picture.
    void removeAllDetachesEveryFrontendAndKeepsThePicture()
    {
        VpnFrontendDispatcher dispatcher;
        QSharedPointer<RecordingFrontend> a = frontend("A");
        // removeAll runs from inside A's toggle, while the dispatcher is still delivering that
        // call.
        a->onToggle = [&] { dispatcher.removeAll(); };
        dispatcher.add(a);
        dispatcher.add(frontend("B"));
        dispatcher.onVpnStartupProgress(progress(VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::INITIAL));
        m_log.clear();
        dispatcher.toggleVisibility();
        // B still hears the toggle that was being delivered when the list was emptied.
        QCOMPARE(m_log, (QStringList {"A:toggle", "B:toggle"}));
        dispatcher.showFrontend();
        // The size stays 2 because showFrontend reached no frontend after removeAll.
        QCOMPARE(m_log.size(), 2);
        QVERIFY(dispatcher.containsOnlyFrontendsOfType<DaemonLike>());

        dispatcher.add(frontend("C"));
        // removeAll kept the progress history, so C gets the INIT_CONNECTION replay; the log
        // writes the key itself after "progress ".
        QCOMPARE(m_log.mid(2), QStringList {"C:progress " + VpnStartupProgress::INIT_CONNECTION});
    }

    void frontendsChangingTheListDuringACall()
    {
        VpnFrontendDispatcher dispatcher;
        QSharedPointer<RecordingFrontend> a = frontend("A");
        QSharedPointer<RecordingFrontend> b = frontend("B");
        // The raw address is taken before b is reset, because remove takes a plain pointer and b
        // will be null.
        VpnFrontend *const bAddress = b.data();
        a->onToggle = [&] {
            // Removing B and adding C inside A's call change the list only for later calls.
            dispatcher.remove(bAddress);
            dispatcher.add(frontend("C"));
        };
        dispatcher.add(a);
        dispatcher.add(b);
        b.reset(); // the dispatcher's copy of the list keeps B alive through the call
        dispatcher.toggleVisibility();
        // The call in flight follows the list as it was when the call began: B is reached though
        // removed, and C is not reached though added.
        QCOMPARE(m_log, (QStringList {"A:toggle", "B:toggle"}));
        a->onToggle = nullptr;
        dispatcher.toggleVisibility();
        // The next call sees the change: B is gone, and C, added last, comes after A.
        QCOMPARE(m_log.mid(2), (QStringList {"A:toggle", "C:toggle"}));
    }

    void typeQueries()
    {
        VpnFrontendDispatcher dispatcher;
        QVERIFY(dispatcher.containsOnlyFrontendsOfType<DaemonLike>());
        QVERIFY(!dispatcher.containsFrontendOfType<DaemonLike>());

        // With only a DaemonLike attached, both queries are true.
        dispatcher.add(QSharedPointer<VpnFrontend>(new DaemonLike("D", m_log)));
        QVERIFY(dispatcher.containsOnlyFrontendsOfType<DaemonLike>());
        QVERIFY(dispatcher.containsFrontendOfType<DaemonLike>());

        dispatcher.add(QSharedPointer<VpnFrontend>(new TrayLike("T1", m_log)));
        dispatcher.add(frontend("W"));
        dispatcher.add(QSharedPointer<VpnFrontend>(new TrayLike("T2", m_log)));
        QVERIFY(!dispatcher.containsOnlyFrontendsOfType<DaemonLike>());
        QVERIFY(dispatcher.containsFrontendOfType<TrayLike>());
        // TrayLike, DaemonLike and plain RecordingFrontend all pass as RecordingFrontend, so the
        // check accepts subclasses of the given type.
        QVERIFY(dispatcher.containsOnlyFrontendsOfType<RecordingFrontend>());

        // Removes both TrayLike entries wherever they sit in the list, and leaves D and W in their
        // order.
        dispatcher.detachAllFrontendsOfType<TrayLike>();
        QVERIFY(!dispatcher.containsFrontendOfType<TrayLike>());
        dispatcher.showFrontend();
        QCOMPARE(m_log, (QStringList {"D:show", "W:show"}));
    }
};

QTEST_GUILESS_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"
