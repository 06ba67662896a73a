#include "app/RunEnd.h"

#include <QRegularExpression>
#include <QTest>

namespace {

QStringList endLines;

void captureEndLines(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.startsWith(QLatin1String("The run's end - ")))
        endLines << message;
}

} // namespace

class TestRunEnd : public QObject
{
    Q_OBJECT

private slots:
    void init() { endLines.clear(); }

    // Each step once, in the order added, each logged after it with its time.
    void runsEachStepOnceInOrderAndLogsItsTime()
    {
        RunEnd end;
        QStringList done;
        for (const QString &name : {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")})
            end.add(name, [&done, name] { done << name; });
        QVERIFY(!end.hasRun());
        const QtMessageHandler previous = qInstallMessageHandler(captureEndLines);
        end.run();
        end.run();
        qInstallMessageHandler(previous);
        QVERIFY(end.hasRun());
        QCOMPARE(done, (QStringList {"first", "second", "third"}));
        const QRegularExpression stepLine(QStringLiteral("^The run's end - (\\w+) done in \\d+\\.\\d ms$"));
        QCOMPARE(endLines.size(), 4);
        for (int step = 0; step < done.size(); ++step)
            QCOMPARE(stepLine.match(endLines[step]).captured(1), done[step]);
        QVERIFY(QRegularExpression(QStringLiteral("^The run's end - done in \\d+\\.\\d ms$"))
                    .match(endLines.last())
                    .hasMatch());
    }

    // A step that asks for the end again (through a nested event loop, say)
    // does not run the list a second time.
    void aStepThatAsksForTheEndAgainRunsNothingTwice()
    {
        RunEnd end;
        int runs = 0;
        end.add(QStringLiteral("again"), [&] {
            if (++runs == 1)
                end.run();
        });
        end.run();
        QCOMPARE(runs, 1);
    }
};

QTEST_GUILESS_MAIN(TestRunEnd)
#include "tst_runend.moc"
