#include "helper/EngineCaller.h"

#include <QTest>

using stelvane::EngineCaller;

// The mark that lets EndEngine end an engine for its caller alone: one entry
// of the caller's own, exactly, in the environment the engine was started
// with. Anything else is not the caller's engine, whoever else it may be.
class TestEngineCaller : public QObject
{
    Q_OBJECT

private slots:
    void marks_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("marked");
        const QString own = QString::fromStdString(EngineCaller::entry(1000));
        QTest::newRow("the caller's mark") << QStringList {"PATH=/usr/bin", own, "HOME=/root"} << true;
        QTest::newRow("no mark") << QStringList {"PATH=/usr/bin"} << false;
        QTest::newRow("another user's mark") << QStringList {"VYX_ENGINE_CALLER=1001"} << false;
        QTest::newRow("root's mark") << QStringList {"VYX_ENGINE_CALLER=0"} << false;
        // Two marks: which one the helper gave cannot be told.
        QTest::newRow("the caller's mark twice") << QStringList {own, own} << false;
        QTest::newRow("the caller's mark and another user's") << QStringList {own, "VYX_ENGINE_CALLER=1001"} << false;
        QTest::newRow("another user's mark and the caller's") << QStringList {"VYX_ENGINE_CALLER=1001", own} << false;
        QTest::newRow("a longer number") << QStringList {"VYX_ENGINE_CALLER=10000"} << false;
        QTest::newRow("a number with more after it") << QStringList {"VYX_ENGINE_CALLER=1000 "} << false;
        QTest::newRow("the name as a value") << QStringList {"X=VYX_ENGINE_CALLER=1000"} << false;
        QTest::newRow("an empty environment") << QStringList() << false;
    }
    void marks()
    {
        QFETCH(QStringList, environment);
        QFETCH(bool, marked);
        std::vector<std::string> entries;
        for (const QString &entry : qAsConst(environment))
            entries.push_back(entry.toStdString());
        QCOMPARE(EngineCaller::marks(entries, 1000), marked);
    }
};

QTEST_GUILESS_MAIN(TestEngineCaller)
#include "tst_enginecaller.moc"
