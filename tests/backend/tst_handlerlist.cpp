/*
 * Checks how HandlerList passes OpenVPN life-cycle events to the handlers in its public `list` of
 * shared pointers. RecordingHandler writes each event it gets into one shared log, so comparing
 * the log shows the order of delivery across handlers. The other small handlers each do one thing:
 * change the object they are passed, take a lock on a Hold, or throw. The tests check that one
 * event reaches every handler before the next event, and that a later handler sees what an earlier
 * one changed. They also check that changing the list during a call does not alter the delivery
 * already under way, and that an exception stops delivery.
 */
#include "core/ByteCount.h"
#include "core/HandlerList.h"
#include "core/Hold.h"
#include "core/HoldLock.h"
#include "core/NullHandler.h"
#include "core/OpenVpnGenericState.h"
#include "core/Remote.h"
#include "openvpn/AbstractVpnCommand.h"
#include "openvpn/PushedOptions.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <stdexcept>

namespace {

using Log = QStringList;

// Writes "<name>:<event>" into a shared log for every event it receives and
// runs an optional action on onOpenVpnTerminated.
class RecordingHandler : public NullHandler
{
public:
    // The name prefixes every log entry, and the log is held by reference, so it must outlive the
    // handler.
    RecordingHandler(const QString &name, Log &log)
        : m_name(name)
        , m_log(log)
    {
    }
    // Logging destruction lets a test see when the last shared reference to the handler is
    // dropped, relative to the events.
    ~RecordingHandler() override { m_log << m_name + ":destroyed"; }

    void onOpenVpnPrepareArguments(AbstractVpnCommand &) override { note("prepare"); }
    void onOpenVpnStarted(qint64) override { note("started"); }
    void onOpenVpnFailedToStart() override { note("failed"); }
    // The hook runs after the note, so this handler's event always appears in the log before
    // anything the hook does.
    void onOpenVpnTerminated() override
    {
        note("terminated");
        if (onTerminated)
            onTerminated();
    }
    void onConnectionAccepted() override { note("accepted"); }
    void onHold(Hold &hold) override { note(QStringLiteral("hold%1").arg(hold.getNumber())); }
    void onState(const OpenVpnGenericState &state) override { note("state " + state.name); }
    void onPassword(int failures) override { note(QStringLiteral("password%1").arg(failures)); }
    void onByteCount(const ByteCount &count) override { note(QStringLiteral("bytes%1").arg(count.getBytesSent())); }
    void onFatal(const QString &message) override { note("fatal " + message); }
    void onConnectionClosed() override { note("closed"); }
    void onRemote(Remote &remote) override { note("remote " + remote.getHost()); }
    void onUp(const PushedOptions &options) override { note("up " + options.getUpDown()); }
    void onDown(const PushedOptions &options) override { note("down " + options.getUpDown()); }
    void onControlChannel(const QString &tls, const QString &cipher) override { note("cc " + tls + " " + cipher); }
    void onDataChannel(const QString &cipher) override { note("dc " + cipher); }

    // Optional hook run on termination; an empty std::function is skipped, which is why a test can
    // switch it off by assigning nullptr.
    std::function<void()> onTerminated;

private:
    void note(const QString &event) { m_log << m_name + ":" + event; }

    QString m_name;
    // Every handler in a test appends to the same list, so the interleaving of names shows the
    // delivery order.
    Log &m_log;
};

// Counts the options handlers add; its identity shows the same command reaches all.
class CountingCommand : public AbstractVpnCommand
{
public:
    QString getProgram() override { return QString(); }
    // Only this method and enableManagementQueryRemote add to the count; the other overrides do
    // nothing.
    void enableManagementUpDown() override { ++options; }
    bool shouldPreventIpv6Leak() override { return false; }
    void start(EngineProcess &) override {}
    void enableManagementQueryRemote() override { ++options; }
    void setCipher(const BackendOpenVPNConfigCipher &) override {}
    void addRemote(const QHostAddress &) override {}
    void enablePersistTun() override {}
    void disablePersistTun() override {}
    void setProxyDirect() override {}
    void setHttpProxy(const QString &, const QString &) override {}
    void setSocks5Proxy(const QString &, const QString &) override {}

    int options = 0;
};

class OptionAdder : public NullHandler
{
public:
    explicit OptionAdder(QList<int> &seen)
        : seen(seen)
    {
    }
    void onOpenVpnPrepareArguments(AbstractVpnCommand &command) override
    {
        command.enableManagementUpDown();
        // The cast holds only because the test passes a CountingCommand. Reading the count after
        // its own increment shows whether an earlier handler already changed the same object: the
        // first handler sees 1, the second sees 2.
        seen << static_cast<CountingCommand &>(command).options;
    }
    QList<int> &seen;
};

class HostChanger : public NullHandler
{
public:
    // Rewrites the host so a handler later in the list receives the changed Remote.
    void onRemote(Remote &remote) override { remote.setHost(QStringLiteral("192.0.2.44")); }
};

class HoldLocker : public NullHandler
{
public:
    // Calling the Hold yields a lock, which is kept here so the test can release it later.
    void onHold(Hold &hold) override { lock = hold(); }
    HoldLock *lock = nullptr;
};

class Thrower : public NullHandler
{
public:
    void onConnectionAccepted() override { throw std::runtime_error("handler failed"); }
};

} // namespace

class TestHandlerList : public QObject
{
    Q_OBJECT

private slots:
    // With no handlers, each event call must return without effect; the only visible check is that
    // the Remote stays unmodified.
    void emptyListIgnoresEveryEvent()
    {
        HandlerList list;
        Hold hold(0, nullptr);
        Remote remote("h", 1, "udp");
        list.onOpenVpnStarted(4711);
        list.onOpenVpnFailedToStart();
        list.onOpenVpnTerminated();
        list.onConnectionAccepted();
        list.onHold(hold);
        list.onState(OpenVpnGenericState("WAIT", OpenVpnState::WAIT));
        list.onPassword(0);
        list.onByteCount(ByteCount(1, 2));
        list.onFatal("x");
        list.onConnectionClosed();
        list.onRemote(remote);
        list.onUp(PushedOptions());
        list.onDown(PushedOptions());
        list.onControlChannel("TLSv1.3", "c");
        QVERIFY(!remote.isModified());
    }

    void everyEventReachesEveryHandlerInOrder()
    {
        Log log;
        HandlerList list;
        list.list << QSharedPointer<OpenVpnLifeCycleHandler>(new RecordingHandler("A", log))
                  << QSharedPointer<OpenVpnLifeCycleHandler>(new RecordingHandler("B", log));
        Hold hold(1, nullptr);
        Remote remote("vpn.example", 1194, "udp");
        PushedOptions up;
        up.setUpDown("UP");
        PushedOptions down;
        down.setUpDown("DOWN");

        // These calls are made in the same order as `events` below, so the comparison also checks
        // that events are not reordered.
        list.onOpenVpnStarted(4711);
        list.onOpenVpnFailedToStart();
        list.onConnectionAccepted();
        list.onHold(hold);
        list.onState(OpenVpnGenericState("AUTH", OpenVpnState::AUTH));
        list.onPassword(2);
        list.onByteCount(ByteCount(1, 5));
        list.onFatal("boom");
        list.onRemote(remote);
        list.onUp(up);
        list.onDown(down);
        list.onControlChannel("TLSv1.3", "AES");
        list.onDataChannel("AES-256-GCM");
        list.onConnectionClosed();
        list.onOpenVpnTerminated();

        const QStringList events = {
            "started",        "failed",     "accepted",           "hold1", "state AUTH", "password2",
            "bytes5",         "fatal boom", "remote vpn.example", "up UP", "down DOWN",  "cc TLSv1.3 AES",
            "dc AES-256-GCM", "closed",     "terminated"};
        Log expected;
        for (const QString &event : events)
            expected << "A:" + event << "B:" + event;
        QCOMPARE(log, expected);
    }

    void laterHandlerSeesWhatEarlierOnesDid()
    {
        Log log;
        HandlerList list;
        QSharedPointer<HoldLocker> locker(new HoldLocker);
        list.list << QSharedPointer<OpenVpnLifeCycleHandler>(new HostChanger) << locker
                  << QSharedPointer<OpenVpnLifeCycleHandler>(new RecordingHandler("B", log));
        Remote remote("vpn.example", 1194, "udp");
        list.onRemote(remote);
        // B logs the host set by HostChanger, which sits before it in the list.
        QCOMPARE(log, Log {"B:remote 192.0.2.44"});

        Hold hold(0, nullptr);
        // The test takes its own lock first, so the Hold is locked twice when the handler takes
        // its lock.
        HoldLock *own = hold();
        list.onHold(hold);
        QVERIFY(locker->lock);
        QSignalSpy released(&hold, &Hold::release);
        own->release();
        QCOMPARE(released.count(), 0); // the handler's lock still holds the engine
        locker->lock->release();
        // The release signal fires exactly once, only after the last of the two locks is released.
        QCOMPARE(released.count(), 1);
    }

    void everyHandlerPreparesTheSameCommand()
    {
        QList<int> seen;
        HandlerList list;
        list.list << QSharedPointer<OpenVpnLifeCycleHandler>(new OptionAdder(seen))
                  << QSharedPointer<OpenVpnLifeCycleHandler>(new OptionAdder(seen));
        CountingCommand command;
        list.onOpenVpnPrepareArguments(command);
        // {1, 2} shows both handlers changed one shared command object rather than copies.
        QCOMPARE(seen, (QList<int> {1, 2}));
        QCOMPARE(command.options, 2);
    }

    void clearingTheListDuringACallStillReachesEveryone()
    {
        Log log;
        HandlerList list;
        auto *first = new RecordingHandler("A", log);
        // The first handler empties the list while the list is still delivering this event.
        first->onTerminated = [&list] { list.list.clear(); };
        list.list << QSharedPointer<OpenVpnLifeCycleHandler>(first)
                  << QSharedPointer<OpenVpnLifeCycleHandler>(new RecordingHandler("B", log))
                  << QSharedPointer<OpenVpnLifeCycleHandler>(new RecordingHandler("C", log));
        list.onOpenVpnTerminated();
        // Everyone gets the event; the handlers are released only after the fan-out.
        QCOMPARE(log.mid(0, 3), (Log {"A:terminated", "B:terminated", "C:terminated"}));
        // The other three entries are the destroyed notes, since clearing dropped the last
        // references to all three handlers.
        QCOMPARE(log.size(), 6);
        QVERIFY(list.list.isEmpty());
    }

    void handlerAppendedDuringACallWaitsForTheNextEvent()
    {
        Log log;
        HandlerList list;
        auto *first = new RecordingHandler("A", log);
        first->onTerminated = [&] {
            // The handler appended here must not receive the event that is being delivered.
            list.list << QSharedPointer<OpenVpnLifeCycleHandler>(new RecordingHandler("late", log));
        };
        list.list << QSharedPointer<OpenVpnLifeCycleHandler>(first);
        list.onOpenVpnTerminated();
        QCOMPARE(log, Log {"A:terminated"});
        // Switched off so the next event does not append another late handler.
        first->onTerminated = nullptr;
        list.onConnectionClosed();
        // The handler appended earlier takes part from the next event on, after A.
        QCOMPARE(log, (Log {"A:terminated", "A:closed", "late:closed"}));
    }

    void handlerRemovingItselfStaysAliveUntilTheCallEnds()
    {
        Log log;
        HandlerList list;
        auto *self = new RecordingHandler("A", log);
        self->onTerminated = [&] {
            // Drops the list's reference to A while A's own method is still running.
            list.list.removeFirst();
            log << "after removal";
        };
        list.list << QSharedPointer<OpenVpnLifeCycleHandler>(self)
                  << QSharedPointer<OpenVpnLifeCycleHandler>(new RecordingHandler("B", log));
        list.onOpenVpnTerminated();
        // "A:destroyed" is logged last, after B has the event, so A is not destroyed while its
        // call runs.
        QCOMPARE(log, (Log {"A:terminated", "after removal", "B:terminated", "A:destroyed"}));
    }

    void exceptionEndsTheFanOut()
    {
        Log log;
        HandlerList list;
        list.list << QSharedPointer<OpenVpnLifeCycleHandler>(new RecordingHandler("A", log))
                  << QSharedPointer<OpenVpnLifeCycleHandler>(new Thrower)
                  << QSharedPointer<OpenVpnLifeCycleHandler>(new RecordingHandler("C", log));
        // The exception from Thrower leaves HandlerList unhandled.
        QVERIFY_EXCEPTION_THROWN(list.onConnectionAccepted(), std::runtime_error);
        // C never logs the event: handlers after the one that threw are skipped.
        QCOMPARE(log, Log {"A:accepted"});
    }
};

QTEST_GUILESS_MAIN(TestHandlerList)
#include "tst_handlerlist.moc"
