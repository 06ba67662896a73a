/*
 * Tests DnsStack, which pushes named stages of name-server changes onto a recording system layer
 * and pops them by restoring each stage. Every push and pop keeps the list of stage names in the
 * settings store up to date. That list is written before the system changes, so a later run can
 * restore what an interrupted one left. The tests read the record back through Settings and
 * through its raw key, and each test starts from cleared settings.
 */
#include "RecordingNameServers.h"
#include "prefs/DnsListEntry.h"
#include "prefs/DnsPreferenceAction.h"
#include "prefs/Settings.h"
#include "system/DnsStack.h"

#include <QSettings>
#include <QTest>

// The DNS stack over the recording system layer; the crash record is read
// back from the real settings store.
class TestDnsStack : public QObject
{
    Q_OBJECT

    static QStringList persisted() { return Settings().getDnsStackNames(); }
    // Checks the raw key, so a test can tell an absent record from an empty one.
    static bool persistedValueExists() { return QSettings().contains(QStringLiteral("dns/current-dns-stack")); }

private slots:
    void init() { QSettings().clear(); }

    void pushPassesTheStageMode_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<int>("mode");
        // Only "start" and "beforeConnect", matched exactly, get mode 2. Every other name, "Start"
        // included, gets 1.
        QTest::newRow("start") << "start" << 2;
        QTest::newRow("beforeConnect") << "beforeConnect" << 2;
        QTest::newRow("afterConnect") << "afterConnect" << 1;
        QTest::newRow("other name") << "custom" << 1;
        QTest::newRow("case-sensitive") << "Start" << 1;
    }

    void pushPassesTheStageMode()
    {
        QFETCH(QString, stage);
        QFETCH(int, mode);
        CallRecord record;
        RecordingNameServers nameServers {record};
        DnsStack stack(nameServers);
        stack.push(stage, {"10.0.0.1"});
        // The system call carries the stage, the servers in brackets and the mode.
        QCOMPARE(record.calls, QStringList {QStringLiteral("pushNameServers %1 [10.0.0.1] %2").arg(stage).arg(mode)});
        QCOMPARE(stack.getStack(), QStringList {stage});
        QCOMPARE(persisted(), QStringList {stage});
    }

    // A crash while the name servers change must leave a record of the stage.
    void stageIsRecordedBeforeTheSystemChanges()
    {
        CallRecord record;
        RecordingNameServers nameServers {record};
        DnsStack stack(nameServers);
        QStringList recordAtCall;
        // Takes a snapshot of the record at each system call, so it shows what an interruption at
        // that moment would leave.
        record.onCall = [&](const QString &) { recordAtCall = persisted(); };
        stack.push(DnsStack::start, {});
        // "start" is already stored when its push reaches the system.
        QCOMPARE(recordAtCall, QStringList {"start"});
        stack.push(DnsStack::beforeConnect, {"10.0.0.1"});
        QCOMPARE(recordAtCall, (QStringList {"start", "beforeConnect"}));
    }

    void popToUnwindsDownToTheStage()
    {
        CallRecord record;
        RecordingNameServers nameServers {record};
        DnsStack stack(nameServers);
        stack.push(DnsStack::start, {});
        stack.push(DnsStack::beforeConnect, {"10.0.0.1"});
        stack.push(DnsStack::afterConnect, {"10.8.0.1"});
        record.calls.clear();
        // popTo removes entries down to and including the named stage, restoring each from the
        // top, and returns that stage's name.
        QCOMPARE(stack.popTo(DnsStack::beforeConnect), QStringLiteral("beforeConnect"));
        QCOMPARE(record.calls, (QStringList {"restoreNameServers afterConnect", "restoreNameServers beforeConnect"}));
        QCOMPARE(stack.getStack(), QStringList {"start"});
        QCOMPARE(persisted(), QStringList {"start"});
    }

    void popToOfAnAbsentStageChangesNothing()
    {
        CallRecord record;
        RecordingNameServers nameServers {record};
        DnsStack stack(nameServers);
        stack.push(DnsStack::start, {});
        stack.push(DnsStack::beforeConnect, {});
        record.calls.clear();
        // A stage that is not on the stack yields a null string; nothing is restored and the
        // record stays as it was.
        QVERIFY(stack.popTo(DnsStack::afterConnect).isNull());
        QVERIFY(record.calls.isEmpty());
        QCOMPARE(persisted(), (QStringList {"start", "beforeConnect"}));
    }

    void popsOnAnEmptyStackWriteNothing()
    {
        CallRecord record;
        RecordingNameServers nameServers {record};
        DnsStack stack(nameServers);
        QVERIFY(stack.popAll().isNull());
        QVERIFY(stack.popTo(DnsStack::start).isNull());
        QVERIFY(record.calls.isEmpty());
        // Popping an empty stack does not even write an empty key.
        QVERIFY(!persistedValueExists());
    }

    void sameStagePushedTwiceStopsAtTheUpperOne()
    {
        CallRecord record;
        RecordingNameServers nameServers {record};
        DnsStack stack(nameServers);
        stack.push(DnsStack::start, {});
        stack.push(DnsStack::afterConnect, {});
        stack.push(DnsStack::afterConnect, {});
        // Only the upper of the two "afterConnect" entries is popped, and the lower one stays in
        // the record.
        QCOMPARE(stack.popTo(DnsStack::afterConnect), QStringLiteral("afterConnect"));
        QCOMPARE(persisted(), (QStringList {"start", "afterConnect"}));
    }

    void recoveryRestoresTheRecordTopFirst()
    {
        Settings().setDnsStackNames({"start", "beforeConnect", "afterConnect"});
        CallRecord record;
        RecordingNameServers nameServers {record};
        DnsStack stack(nameServers);
        // Loads the stack from the record an earlier run left, as a recovery would, without making
        // any system calls.
        stack.setStack(persisted());
        QCOMPARE(persisted().size(), 3); // setStack writes nothing
        QVERIFY(record.calls.isEmpty());
        // popAll restores every stage from the top down and returns the name of the bottom one.
        QCOMPARE(stack.popAll(), QStringLiteral("start"));
        QCOMPARE(record.calls, (QStringList {"restoreNameServers afterConnect", "restoreNameServers beforeConnect",
                                             "restoreNameServers start"}));
        QVERIFY(persisted().isEmpty());
        // The emptied record is no key, not an "@Invalid()" one.
        QVERIFY(!persistedValueExists());
    }

    void systemNameServers_data()
    {
        QTest::addColumn<DnsListEntry>("entry");
        QTest::addColumn<QString>("change");
        const auto entry = [](const QString &dns1, const QString &dns2) {
            return DnsListEntry(QStringLiteral("mine"), QHostAddress(dns1), QHostAddress(dns2), true);
        };
        // For DHCP the name servers are removed rather than set.
        QTest::newRow("DHCP") << DnsListEntry::DHCPDEFAULT << "removeNameServers";
        QTest::newRow("addresses") << entry("192.0.2.1", "192.0.2.2") << "setNameServers [192.0.2.1,192.0.2.2]";
        // The helper refuses an empty name server, so none may be passed on.
        QTest::newRow("Quad9, one address")
            << DnsListEntry(QStringLiteral("Quad9"), QHostAddress("9.9.9.9"), QHostAddress(), false)
            << "setNameServers [9.9.9.9]";
        // An empty second address is dropped, leaving one server.
        QTest::newRow("custom, only DNS 1") << entry("192.0.2.1", "") << "setNameServers [192.0.2.1]";
    }

    void systemNameServers()
    {
        QFETCH(DnsListEntry, entry);
        QFETCH(QString, change);
        Settings settings;
        CallRecord record;
        RecordingNameServers nameServers {record};
        DnsStack stack(nameServers);
        stack.push(DnsStack::start, {});
        record.calls.clear();
        // setSystemNameServers restores the start stage, applies the entry, and then pushes start
        // again, so the record still holds one entry.
        stack.setSystemNameServers(settings, entry);
        QCOMPARE(record.calls.value(0), QStringLiteral("restoreNameServers start"));
        QCOMPARE(record.calls.value(1), change);
        QVERIFY(record.calls.value(2).startsWith("pushNameServers start "));
        // value() yields an empty string past the end, so this size check is what catches an extra
        // call.
        QCOMPARE(record.calls.size(), 3);
        QCOMPARE(persisted(), QStringList {"start"});
    }

    // The start stage sets the name servers of the start action.
    void startStageWithACustomEntryOfOneAddress()
    {
        Settings settings;
        settings.setDnsPreferenceActionOnStart(DnsPreferenceAction::getDnsPreferenceActionCustom(
            DnsListEntry(QStringLiteral("mine"), QHostAddress("192.0.2.1"), QHostAddress(), true)));
        CallRecord record;
        RecordingNameServers nameServers {record};
        DnsStack stack(nameServers);
        stack.push(DnsStack::start, {});
        record.calls.clear();
        // Even with DHCP as the entry, the re-pushed start stage takes its servers from the start
        // action, here the custom one-address entry, with mode 2.
        stack.setSystemNameServers(settings, DnsListEntry::DHCPDEFAULT);
        QCOMPARE(record.calls.value(2), QStringLiteral("pushNameServers start [192.0.2.1] 2"));
    }
};

QTEST_GUILESS_MAIN(TestDnsStack)
#include "tst_dnsstack.moc"
