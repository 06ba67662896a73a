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
        InternetKillSwitchManager::enableInterfaces(os, settings);
        QCOMPARE(os.calls, (QStringList {"enableInterfaces [Wi-Fi]", "enableInterfaces [Ethernet]"}));
        QVERIFY(Settings().internetKillSwitchDisabledInterfaces().isEmpty());
    }

    void closeFollowsThePreferences_data()
    {
        QTest::addColumn<bool>("killSwitch");
        QTest::addColumn<bool>("removeOnClose");
        QTest::addColumn<bool>("closedFirst");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both on") << true << true << false << true;
        QTest::newRow("both on, closed first") << true << true << true << true;
        QTest::newRow("not removed on close") << true << false << false << false;
        QTest::newRow("not removed on close, closed first") << true << false << true << false;
        QTest::newRow("kill switch off") << false << true << false << false;
    }

    // On close(), or on destruction without it: the run mode closes while
    // its windows still show, and the destruction then has nothing left to do.
    void closeFollowsThePreferences()
    {
        QFETCH(bool, killSwitch);
        QFETCH(bool, removeOnClose);
        QFETCH(bool, closedFirst);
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
            if (closedFirst) {
                manager.close();
                QCOMPARE(os.calls, expected);
                // The destruction must not act again: it would on this record.
                Settings().setInternetKillSwitchDisabledInterfaces({"Ethernet"});
            }
        }
        QCOMPARE(os.calls, expected);
        if (!closedFirst)
            QCOMPARE(Settings().internetKillSwitchDisabledInterfaces(),
                     enabled ? QStringList() : QStringList {"Wi-Fi"});
    }
};

QTEST_GUILESS_MAIN(TestKillSwitchManager)
#include "tst_killswitchmanager.moc"
