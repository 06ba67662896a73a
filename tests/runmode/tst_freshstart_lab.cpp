#include "ConnectionLab.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The real GUI run (orval-guidrive, offscreen) against the lab's update host
// waits on no disk sync on its main thread, the window's: none before its
// window shows, and none after it while it installs the catalogue it
// downloads and writes its preferences, until it is told to quit. Before the
// window, that thread writes no file of the catalogue either, and replaces
// the preferences' file once at most: beside a busy disk, a write or a
// rename over a file waits on it without any sync. A library preloaded into
// it records the syncs, the files made and the renames of its main thread,
// and the moment the window shows (sync_record_shim).
class TestFreshStart : public QObject
{
    Q_OBJECT

    QScopedPointer<ConnectionLab> m_lab;

    // A key of the GUI run's settings store (top level), as its file holds it now.
    QVariant stored(const QString &key) const
    {
        return QSettings(m_lab->settingsFile(), QSettings::IniFormat).value(key);
    }

    // What the main thread did, before the window showed and after it (up to
    // the marker the test wrote when it told the GUI to quit).
    struct Record
    {
        QStringList syncsBefore;
        QStringList syncsAfter;
        // "create PATH" and "rename PATH" lines.
        QStringList filesBefore;
    };

    static Record read(const QString &path)
    {
        Record record;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            record.syncsBefore.append("(no record)");
            return record;
        }
        bool shown = false;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line == "shown")
                shown = true;
            else if (line == "told to quit")
                break;
            else if (line.startsWith("sync "))
                (shown ? record.syncsAfter : record.syncsBefore).append(QString::fromLatin1(line));
            else if (!shown && (line.startsWith("create ") || line.startsWith("rename ")))
                record.filesBefore.append(QString::fromUtf8(line));
        }
        if (!shown)
            record.syncsBefore.append("(the window never showed)");
        return record;
    }

private slots:
    void initTestCase()
    {
        ConnectionLab::setUpOrSkip(
            m_lab, {}, [](ConnectionLab &lab) { lab.useMainProgram(QStringLiteral(ORVAL_GUIDRIVE_PROGRAM)); });
    }

    void startWaitsOnNoDiskSync_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::newRow("a fresh home") << true;
        QTest::newRow("the home of the run before") << false;
    }
    void startWaitsOnNoDiskSync()
    {
        QFETCH(bool, fresh);
        // The last web check of the catalogue long ago: this run's is told from it.
        const QString lastCheck = QStringLiteral("01.01.2000 00:00:00");
        if (fresh)
            m_lab->resetHome();
        else
            QSettings(m_lab->settingsFile(), QSettings::IniFormat).setValue("config/last-check", lastCheck);
        QTemporaryDir dir;
        const QString record = dir.filePath("syncs");
        qputenv("LD_PRELOAD", ORVAL_SYNC_RECORD_SHIM);
        qputenv("ORVAL_SYNC_RECORD", QFile::encodeName(record));
        const bool started = m_lab->startDriver({});
        qunsetenv("LD_PRELOAD");
        qunsetenv("ORVAL_SYNC_RECORD");
        QVERIFY(started);
        LAB_VERIFY2(m_lab->waitFor("window-shown") >= 0, m_lab->diagnostics());
        // The web check of the catalogue done and written down, and on a
        // fresh home the catalogue it brought installed and on the disk.
        LAB_TRY_VERIFY2_WITH_TIMEOUT(stored("config/last-check").toString() != lastCheck, m_lab->diagnostics(), 60000);
        if (fresh) {
            LAB_VERIFY2(m_lab->waitFor("config-downloaded") >= 0, m_lab->diagnostics());
            QTRY_VERIFY_WITH_TIMEOUT(!stored("config/unsynced").toBool(), 30000);
        }
        {
            QFile marker(record);
            QVERIFY(marker.open(QIODevice::Append));
            marker.write("told to quit\n");
        }
        QCOMPARE(m_lab->quit(), 0);

        const Record main = read(record);
        QCOMPARE(main.syncsBefore, QStringList());
        QCOMPARE(main.syncsAfter, QStringList());
        const QString catalogueFolder = QDir(m_lab->home()).absoluteFilePath(".local/share/OrvalVPN");
        const QStringList catalogueWrites =
            main.filesBefore.filter(QRegularExpression(" " + QRegularExpression::escape(catalogueFolder) + "/"));
        QCOMPARE(catalogueWrites, QStringList());
        const QStringList preferenceReplaces = main.filesBefore.filter(
            QRegularExpression("^rename " + QRegularExpression::escape(m_lab->settingsFile()) + "$"));
        QVERIFY2(preferenceReplaces.size() <= 1, qPrintable(main.filesBefore.join('\n')));
        // What the run wrote is on its file all the same.
        QVERIFY(!stored("lifecycle/installId").toString().isEmpty());
        QVERIFY(!stored("config/version").toString().isEmpty());
    }
};

QTEST_MAIN(TestFreshStart)
#include "tst_freshstart_lab.moc"
