/*
 * Checks the two lock kinds. A Hold or a Remote hands out locks, and it emits release or abort
 * only once every lock it handed out has gone, with abort winning if any of them aborted. Locks
 * are QObject children of their owner, so deleting the owner destroys them. Going a second time
 * with the same lock only logs a debug message and does not count again. Hold's number and parent,
 * and Remote's host, port, protocol and sticky modified flag, are checked as well.
 */
#include "core/Hold.h"
#include "core/HoldLock.h"
#include "core/Remote.h"
#include "core/RemoteLock.h"

#include <QSignalSpy>
#include <QTest>

class TestLocks : public QObject
{
    Q_OBJECT

private slots:
    void holdWithoutHandlerLockIsReleasedWithTheSocketsOwnLock()
    {
        // A Hold built with 0 hands out a lock through operator(), and releasing that single lock
        // answers at once with release.
        Hold hold(0, nullptr);
        QSignalSpy released(&hold, &Hold::release);
        QSignalSpy aborted(&hold, &Hold::abort);
        HoldLock *own = hold();
        QCOMPARE(own->getHold(), &hold);
        QCOMPARE(own->parent(), &hold);
        QCOMPARE(released.count(), 0);
        own->release();
        QCOMPARE(released.count(), 1);
        QCOMPARE(aborted.count(), 0);
    }

    // The engine is answered exactly when the last lock goes; abort wins.
    void lastLockDecides_data()
    {
        QTest::addColumn<QString>("actions"); // per lock in order of going: r = release, a = abort
        QTest::addColumn<bool>("expectAbort");
        QTest::newRow("all released") << "rrr" << false;
        QTest::newRow("first aborts, later release") << "arr" << true;
        QTest::newRow("middle aborts") << "rar" << true;
        QTest::newRow("last aborts") << "rra" << true;
        QTest::newRow("all abort") << "aaa" << true;
    }

    void lastLockDecides()
    {
        QFETCH(QString, actions);
        QFETCH(bool, expectAbort);

        // The first argument is the number getNumber returns, not a lock count: here each hold()
        // call adds one outstanding lock, so "rrr" leaves three.
        Hold hold(1, nullptr);
        Remote remote(QStringLiteral("vpn.example"), 1194, QStringLiteral("udp"));
        QSignalSpy holdReleased(&hold, &Hold::release);
        QSignalSpy holdAborted(&hold, &Hold::abort);
        QSignalSpy remoteReleased(&remote, &Remote::release);
        QSignalSpy remoteAborted(&remote, &Remote::abort);

        QList<HoldLock *> holdLocks;
        QList<RemoteLock *> remoteLocks;
        for (int i = 0; i < actions.size(); ++i) {
            holdLocks << hold();
            remoteLocks << remote.getRemoteLock();
        }
        // All locks are taken before any goes. For "rar", the first release and the abort answer
        // nothing, and the last release brings out abort once, because an earlier abort wins.
        for (int i = 0; i < actions.size(); ++i) {
            const bool last = i == actions.size() - 1;
            if (actions.at(i) == 'a') {
                holdLocks.at(i)->abort();
                remoteLocks.at(i)->abort();
            } else {
                holdLocks.at(i)->release();
                remoteLocks.at(i)->release();
            }
            // Nothing is answered before the last lock goes.
            const int answered = last ? 1 : 0;
            QCOMPARE(holdReleased.count() + holdAborted.count(), answered);
            QCOMPARE(remoteReleased.count() + remoteAborted.count(), answered);
        }
        QCOMPARE(holdAborted.count(), expectAbort ? 1 : 0);
        QCOMPARE(remoteAborted.count(), expectAbort ? 1 : 0);
    }

    void secondGoOfOneLockOnlyLogs()
    {
        Hold hold(0, nullptr);
        QSignalSpy released(&hold, &Hold::release);
        QSignalSpy aborted(&hold, &Hold::abort);
        HoldLock *own = hold();
        HoldLock *handler = hold();
        // The handler lock aborts first, so the later release on it must neither count again nor
        // turn the outcome into a release.
        handler->abort();
        // ignoreMessage must be registered before the call that logs, and the test also fails if
        // that message never comes.
        QTest::ignoreMessage(QtDebugMsg, "HoldLock was already aborted or released");
        handler->release();
        QCOMPARE(released.count() + aborted.count(), 0); // the count dropped once only
        own->release();
        QCOMPARE(aborted.count(), 1);
        QCOMPARE(released.count(), 0);

        Remote remote(QStringLiteral("h"), 1, QStringLiteral("tcp"));
        QSignalSpy remoteReleased(&remote, &Remote::release);
        RemoteLock *remoteOwn = remote.getRemoteLock();
        RemoteLock *remoteHandler = remote.getRemoteLock();
        remoteHandler->release();
        QTest::ignoreMessage(QtDebugMsg, "RemoteLock was already aborted or released");
        // Here the order is reversed: release first, then a repeated abort that must not make the
        // remote answer with abort.
        remoteHandler->abort();
        QCOMPARE(remoteReleased.count(), 0);
        remoteOwn->release();
        QCOMPARE(remoteReleased.count(), 1); // the ignored abort did not taint the remote
    }

    void locksGoWithTheirOwner()
    {
        auto *hold = new Hold(0, nullptr);
        // The lock is a child of the hold, so deleting the hold deletes it and the QPointer turns
        // null, where a plain pointer would dangle.
        QPointer<HoldLock> lock = (*hold)();
        delete hold;
        QVERIFY(lock.isNull());

        auto *remote = new Remote(QStringLiteral("h"), 1, QStringLiteral("udp"));
        QPointer<RemoteLock> remoteLock = remote->getRemoteLock();
        QCOMPARE(remoteLock->getRemote(), remote);
        delete remote;
        QVERIFY(remoteLock.isNull());
    }

    void holdNumberAndParent()
    {
        QObject socket;
        // Parented to socket, which deletes the hold when socket leaves scope at the end of the
        // function.
        auto *hold = new Hold(2, &socket);
        QCOMPARE(hold->getNumber(), 2);
        QCOMPARE(hold->parent(), &socket);
    }

    void remoteModification_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("modified");
        QTest::newRow("same values") << "vpn.example" << 1194 << false;
        QTest::newRow("other host") << "192.0.2.10" << 1194 << true;
        QTest::newRow("other port") << "vpn.example" << 443 << true;
    }

    void remoteModification()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, modified);
        Remote remote(QStringLiteral("vpn.example"), 1194, QStringLiteral("udp"));
        QVERIFY(!remote.isModified());
        // Writing both fields with their current values leaves the flag clear, so the setters
        // compare before marking a change.
        remote.setHost(host);
        remote.setPort(port);
        QCOMPARE(remote.isModified(), modified);
        QCOMPARE(remote.getHost(), host);
        QCOMPARE(remote.getPort(), port);
        QCOMPARE(remote.getProtocol(), QStringLiteral("udp"));
    }

    void modifiedStaysSetWhenTheOriginalIsWrittenBack()
    {
        Remote remote(QStringLiteral("vpn.example"), 1194, QStringLiteral("udp"));
        remote.setHost(QStringLiteral("192.0.2.10"));
        remote.setHost(QStringLiteral("vpn.example"));
        // The flag stays set after the original host is written back: it records that a change
        // happened, not that the values now differ.
        QVERIFY(remote.isModified());
    }
};

QTEST_GUILESS_MAIN(TestLocks)
#include "tst_locks.moc"
