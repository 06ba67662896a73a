/*
 * Tests the debug log dialog against the real current log file. initTestCase takes the file's path
 * from FileMessageHandler, init deletes the file before each test, and writeLog creates, replaces
 * or extends it. Helpers find children by object name to read the viewer text, read the
 * missing-log note and click buttons. The tests cover when the dialog reads the file, where the
 * view scrolls, how bytes become text, that markup shows as plain text, and what Copy and Close
 * do.
 */
#include "app/FileMessageHandler.h"
#include "gui/settings/LogDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>

class TestLogDialog : public QObject
{
    Q_OBJECT

    QString m_logPath;

    // WriteOnly with Truncate replaces the file and with Append extends it; the QFile closes on
    // return, so the bytes are written before a dialog reads them.
    void writeLog(const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::Truncate)
    {
        QFile file(m_logPath);
        QVERIFY(file.open(QIODevice::WriteOnly | mode));
        file.write(bytes);
    }

    static QString shown(LogDialog &dialog) { return dialog.findChild<QTextBrowser *>("logViewer")->toPlainText(); }

    static void click(LogDialog &dialog, const char *button)
    {
        QPushButton *found = dialog.findChild<QPushButton *>(button);
        QVERIFY(found);
        found->click();
    }

private slots:
    void initTestCase()
    {
        // Registers the vpnbackend Qt resource collection before any dialog is built.
        Q_INIT_RESOURCE(vpnbackend);
        m_logPath = FileMessageHandler::getCurrentLog().absoluteFilePath();
        QVERIFY(!m_logPath.isEmpty());
    }

    // Runs before each test function, so each starts without a log file.
    void init() { QFile::remove(m_logPath); }

    void form()
    {
        LogDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Debug Log"));
        QCOMPARE(dialog.size(), QSize(506, 522));
        QCOMPARE(dialog.findChild<QPushButton *>("copyToClipboardButton")->text(), QStringLiteral("Copy to Clipboard"));
        QCOMPARE(dialog.findChild<QPushButton *>("refreshLogButton")->text(), QStringLiteral("Refresh"));
        QCOMPARE(dialog.findChild<QPushButton *>("closeButton")->text(), QStringLiteral("Close"));
        QVERIFY(dialog.findChild<QTextBrowser *>("logViewer")->isReadOnly());
        QVERIFY(dialog.styleSheet().contains("logViewer"));
    }

    static QString note(LogDialog &dialog)
    {
        const auto *label = dialog.findChild<QLabel *>("logMissingNote");
        // A hidden label counts as no note, so tests can check for an empty string.
        return label->isHidden() ? QString() : label->text();
    }

    // No log file yet: the view stays empty and a line says why, until a
    // refresh finds the file.
    void missingLogLeavesTheViewEmpty()
    {
        LogDialog dialog;
        QVERIFY(shown(dialog).isEmpty());
        QVERIFY(note(dialog).startsWith(QStringLiteral("There is no log file yet")));
        click(dialog, "refreshLogButton");
        QVERIFY(shown(dialog).isEmpty());
        QVERIFY(!note(dialog).isEmpty());
        writeLog("first line\n");
        click(dialog, "refreshLogButton");
        QCOMPARE(shown(dialog), QStringLiteral("first line\n"));
        QVERIFY(note(dialog).isEmpty());
    }

    void newLinesAppearOnlyAfterRefresh()
    {
        writeLog("first line\n");
        LogDialog dialog;
        QCOMPARE(shown(dialog), QStringLiteral("first line\n"));
        writeLog("second line\n", QIODevice::Append);
        // The dialog reads the file only when built and on Refresh, so the appended line is not
        // yet shown.
        QCOMPARE(shown(dialog), QStringLiteral("first line\n"));
        click(dialog, "refreshLogButton");
        QCOMPARE(shown(dialog), QStringLiteral("first line\nsecond line\n"));
    }

    // A log of many runs opens, and refreshes, at its newest line.
    void opensAtTheNewestLine()
    {
        QByteArray lines;
        // 3000 lines make the text taller than the viewer, which the check on bar.maximum()
        // confirms.
        for (int i = 0; i < 3000; ++i)
            lines += "line " + QByteArray::number(i) + "\n";
        writeLog(lines);
        LogDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QScrollBar &bar = *dialog.findChild<QTextBrowser *>("logViewer")->verticalScrollBar();
        QVERIFY(bar.maximum() > 0);
        // QTRY_COMPARE waits, since the view may reach the bottom only after later events.
        QTRY_COMPARE(bar.value(), bar.maximum());
        writeLog("newer line\n", QIODevice::Append);
        // The view is scrolled to the top first, so only the refresh can bring it back to the
        // bottom.
        dialog.findChild<QTextBrowser *>("logViewer")->verticalScrollBar()->setValue(0);
        click(dialog, "refreshLogButton");
        QTRY_COMPARE(bar.value(), bar.maximum());
    }

    void vanishedLogKeepsTheLastText()
    {
        writeLog("kept\n");
        LogDialog dialog;
        QFile::remove(m_logPath);
        // A refresh that finds no file leaves the last text in place.
        click(dialog, "refreshLogButton");
        QCOMPARE(shown(dialog), QStringLiteral("kept\n"));
    }

    void textStopsAtNul()
    {
        // The explicit length of 13 keeps the bytes after the NUL, which the plain string literal
        // constructor would cut off.
        writeLog(QByteArray("before\0after\n", 13));
        LogDialog dialog;
        QCOMPARE(shown(dialog), QStringLiteral("before"));
    }

    void utf8Text()
    {
        // A two-byte UTF-8 sequence must be read as one character, not as two single-byte ones.
        writeLog("Z\xc3\xbcrich\n");
        LogDialog dialog;
        QCOMPARE(shown(dialog), QString::fromUtf8("Z\xc3\xbcrich\n"));
    }

    // Log lines carry text from engines and servers: a line that looks like
    // HTML must show as written, never render (links would navigate).
    void markupInTheLogShowsAsWritten_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::newRow("tag in the first line") << QByteArray("<b>x</b>\nsecond\n");
        QTest::newRow("link") << QByteArray("<a href=\"file:///tmp/secret\">open</a>\n");
    }

    void markupInTheLogShowsAsWritten()
    {
        QFETCH(QByteArray, log);
        writeLog(log);
        LogDialog dialog;
        QCOMPARE(shown(dialog), QString::fromUtf8(log));
        // An escaped angle bracket in the HTML shows that the markup went in as plain text.
        QVERIFY(dialog.findChild<QTextBrowser *>("logViewer")->toHtml().contains("&lt;"));
        click(dialog, "copyToClipboardButton");
        QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8(log));
    }

    void copyTakesTheWholeLog()
    {
        writeLog("one\ntwo\nthree\n");
        LogDialog dialog;
        QTextBrowser *viewer = dialog.findChild<QTextBrowser *>("logViewer");
        QTextCursor cursor = viewer->textCursor();
        // Selects part of the first line, so Copy must ignore the selection.
        cursor.setPosition(1);
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        viewer->setTextCursor(cursor);
        // The clipboard starts with other text, so a copy that did nothing would fail.
        QApplication::clipboard()->setText("previous");
        click(dialog, "copyToClipboardButton");
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("one\ntwo\nthree\n"));
    }

    void closeButtonEndsTheDialog()
    {
        LogDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        click(dialog, "closeButton");
        QVERIFY(!dialog.isVisible());
        // Closing through the button counts as rejection.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestLogDialog)
#include "tst_logdialog.moc"
