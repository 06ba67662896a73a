/*
 * Tests OpenVPNSimulatorDialog, which plays the engine over the management socket. With
 * WITH_OPENVPN_SIMULATOR set and install called once, starting a VPN through ManagementSocket
 * opens the dialog instead of running a process. The test finds the dialog among the top-level
 * widgets and drives it through named children. Template buttons fill commandLine and hintCommand,
 * sendMex sends commandLine, and connLogText keeps the history the test reads back. Closing the
 * dialog ends the engine as far as the socket and its handler can tell.
 */
#include "../backend/FakeConnectionParameters.h"
#include "RecordingLifeCycleHandler.h"
#include "RecordingOsAbstraction.h"
#include "TestRuntimeFolder.h"

#include "gui/OpenVPNSimulatorDialog.h"
#include "openvpn/ManagementSocket.h"
#include "system/ConnectionPins.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

class TestSimulatorDialog : public QObject
{
    Q_OBJECT

    static OpenVPNSimulatorDialog *openDialog()
    {
        // Returns the first simulator dialog among the top-level windows, or null when none is
        // open.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<OpenVPNSimulatorDialog *>(widget))
                return dialog;
        }
        return nullptr;
    }
    template<typename W>
    static W *child(QWidget *dialog, const char *name)
    {
        return dialog->findChild<W *>(QLatin1String(name));
    }
    static void send(QWidget *dialog, const char *templateButton)
    {
        // A message goes out in two clicks: the template fills the command line, then sendMex
        // sends it.
        QTest::mouseClick(child<QPushButton>(dialog, templateButton), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(dialog, "sendMex"), Qt::LeftButton);
    }
    static QString history(QWidget *dialog) { return child<QTextEdit>(dialog, "connLogText")->toPlainText(); }

    TestRuntimeFolder m_runtime;

private slots:
    // The variable and install are set once for the whole run, before any socket starts a VPN.
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        qputenv("WITH_OPENVPN_SIMULATOR", "true");
        OpenVPNSimulatorDialog::install();
    }

    void playsTheEngineUntilClosed()
    {
        RecordingOsAbstraction os;
        ConnectionPins pins(os);
        RecordingLifeCycleHandler handler;
        ManagementSocket socket(os, handler);
        QSignalSpy terminated(&socket, &ManagementSocket::onOpenVpnTerminated);
        socket.startVPN(QSharedPointer<ConnectionParameters>(new FakeConnectionParameters()), pins);
        QPointer<OpenVPNSimulatorDialog> dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("OpenVPN Simulator"));
        QCOMPARE(dialog->size(), QSize(527, 492));
        // No engine process runs; the dialog alone answers on the socket.
        QVERIFY(!socket.isProcessRunning());
        QTRY_VERIFY(handler.events.contains("accepted"));
        QVERIFY(history(dialog).contains(QStringLiteral("Management socket: %1").arg(socket.serverPath())));
        QVERIFY(!history(dialog).contains("ERROR"));

        // The hold message draws "hold release" and "echo on all" into the history, and the
        // handler sees exactly one "hold 0". Both lines are empty again after sending.
        send(dialog, "hold");
        QTRY_VERIFY(history(dialog).contains("hold release"));
        QCOMPARE(handler.events.filter("hold"), QStringList {"hold 0"});
        QVERIFY(history(dialog).contains("echo on all"));
        QVERIFY(child<QLineEdit>(dialog, "commandLine")->text().isEmpty());
        QVERIFY(child<QLineEdit>(dialog, "hintCommand")->text().isEmpty());

        child<QComboBox>(dialog, "stateToSend")->setCurrentText("RECONNECTING");
        // sendState only fills the command line from the chosen state; nothing reaches the handler
        // until sendMex.
        QTest::mouseClick(child<QPushButton>(dialog, "sendState"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(dialog, "commandLine")->text(), QStringLiteral(">STATE:,RECONNECTING,,,"));
        QTest::mouseClick(child<QPushButton>(dialog, "sendMex"), Qt::LeftButton);
        QTRY_COMPARE(handler.events.last(), QStringLiteral("state RECONNECTING"));

        // A SIGTERM request only adds a note to the history; the dialog does not end the engine by
        // itself.
        socket.sendSigTerm();
        QTRY_VERIFY(history(dialog).contains("Note: the user wants to close the connection."));
        QCOMPARE(terminated.count(), 0);

        // Closing deletes the dialog, which empties the QPointer, and the socket reports
        // termination exactly once.
        QTest::mouseClick(child<QPushButton>(dialog, "closeSim"), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QTRY_COMPARE(terminated.count(), 1);
        QCOMPARE(handler.events.filter("terminated").size(), 1);
    }

    void templatesReplaceWhatWasTyped_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("hint");
        QTest::newRow("connect") << "connectMex"
                                 << ">STATE:,CONNECTED,,,"
                                 << ">STATE:timestamp,(*)state,cause,localIP,remoteIP";
        QTest::newRow("password") << "passRequest"
                                  << ">PASSWORD:Need"
                                  << ">PASSWORD:(*)Need";
        QTest::newRow("remote") << "remote"
                                << ">REMOTE:,,"
                                << ">REMOTE:host,port,protocol";
        QTest::newRow("bytes") << "bytesSentRecv"
                               << ">BYTECOUNT:,"
                               << ">BYTECOUNT:int,int";
    }
    void templatesReplaceWhatWasTyped()
    {
        QFETCH(QString, button);
        EngineProcess process;
        // Nobody listens: the dialog reports it and stays usable.
        QPointer<OpenVPNSimulatorDialog> dialog = new OpenVPNSimulatorDialog(
            process, m_runtime.path() + "/nobody-listens", "0123456789abcdef0123456789abcdef");
        QVERIFY(history(dialog).contains("ERROR: Socket not connected! The simulator will not work!"));
        child<QLineEdit>(dialog, "commandLine")->setText("typed");
        QTest::mouseClick(child<QPushButton>(dialog, button.toLatin1().constData()), Qt::LeftButton);
        QTEST(child<QLineEdit>(dialog, "commandLine")->text(), "line");
        QTEST(child<QLineEdit>(dialog, "hintCommand")->text(), "hint");
        QSignalSpy finished(&process, &EngineProcess::finished);
        // close emits finished at once, with exit code 1, on the process the dialog was given;
        // deletion of the dialog follows later.
        dialog->close();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toInt(), 1);
        QTRY_VERIFY(!dialog);
    }
};

QTEST_MAIN(TestSimulatorDialog)
#include "tst_simulatordialog.moc"
