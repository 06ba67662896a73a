/*
 * Tests how InternetKillSwitchManager re-enables the interfaces recorded as disabled, using a
 * recording OS layer and settings that are cleared before each test.
 */
#include "RecordingOsAbstraction.h"
#include "prefs/Settings.h"
#include "system/InternetKillSwitchManager.h"

#include <QSettings>
#include <QTest>

class TestKillSwitchManager : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void enablesTheRecordInOrderAndEmptiesIt()
    {
        Settings settings;
        settings.setInternetKillSwitchDisabledInterfaces({"Wi-Fi", "Ethernet"});
        RecordingOsAbstraction os;
        os.failures.insert("enableInterfaces", {"failed", "text"});
        // There is one call per interface in record order, and the record is emptied even with a
        // failure entry registered for enableInterfaces.
        InternetKillSwitchManager::enableInterfaces(os, settings);
        QCOMPARE(os.calls, (QStringList {"enableInterfaces [Wi-Fi]", "enableInterfaces [Ethernet]"}));
        QVERIFY(Settings().internetKillSwitchDisabledInterfaces().isEmpty());
    }

    void closeFollowsThePreferences_data()
    {
        QTest::addColumn<bool>("killSwitch");
        QTest::addColumn<bool>("removeOnClose");
        QTest::addColumn<bool>("enabled");
        // Interfaces are enabled on close only when the kill switch is on and it is set to be
        // removed on close.
        QTest::newRow("both on") << true << true << true;
        QTest::newRow("not removed on close") << true << false << false;
        QTest::newRow("kill switch off") << false << true << false;
    }

    // A step of the run's end (BackendServices::end); the manager's
    // destruction leaves the services and their record alone.
    void closeFollowsThePreferences()
    {
        QFETCH(bool, killSwitch);
        QFETCH(bool, removeOnClose);
        QFETCH(bool, enabled);
        {
            Settings settings;
            settings.setInternetKillSwitch(killSwitch);
            settings.setRemoveInternetKillSwitchOnClose(removeOnClose);
            settings.setInternetKillSwitchDisabledInterfaces({"Wi-Fi"});
        }
        const QStringList expected = enabled ? QStringList {"enableInterfaces [Wi-Fi]"} : QStringList();
        RecordingOsAbstraction os;
        {
            InternetKillSwitchManager manager(os);
            manager.close();
            QCOMPARE(os.calls, expected);
            QCOMPARE(Settings().internetKillSwitchDisabledInterfaces(),
                     enabled ? QStringList() : QStringList {"Wi-Fi"});
            // A new record written before the manager is destroyed must survive its destruction
            // untouched, with no further calls.
            Settings().setInternetKillSwitchDisabledInterfaces({"Ethernet"});
        }
        QCOMPARE(os.calls, expected);
        QCOMPARE(Settings().internetKillSwitchDisabledInterfaces(), QStringList {"Ethernet"});
    }
};

QTEST_GUILESS_MAIN(TestKillSwitchManager)
#include "tst_killswitchmanager.moc"
