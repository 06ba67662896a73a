#include "AnsweringMessageBoxFactory.h"
#include "BuiltInCatalogue.h"
#include "MainWindowServices.h"
#include "TrayIconFixture.h"

#include "app/DaemonVpnFrontend.h"
#include "catalogue/NullConnectionParameters.h"
#include "gui/FrontendLifecycle.h"
#include "gui/OrvalVPNMainWindow.h"
#include "websvc/WhatIsMyLocation.h"

#include <QAction>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

QSharedPointer<ConnectionParameters> noParameters()
{
    return QSharedPointer<ConnectionParameters>(new NullConnectionParameters);
}

// The run mode around real windows and a real tray: the lifecycle decides
// which frontends the dispatcher holds, windows are deleted as the run mode
// deletes them (later, by the loop), and the exit request is written down.
// The backend reports a stop or a new start as the real one does: the hold
// is given back, the run ends.
struct World : MainWindowServices
{
    WhatIsMyLocation location {&network, "test", SemVer("1.0.0"), "http://127.0.0.1:1/"};
    QSharedPointer<ConnectionSessionModel> runSession {new ConnectionSessionModel};
    VpnFrontendDispatcher dispatcher;
    QSharedPointer<DaemonVpnFrontend> logOnly {new DaemonVpnFrontend(&network, backend, location)};
    QList<QPointer<OrvalVPNMainWindow>> windows;
    QPointer<TrayIcon> tray;
    QList<int> exits;
    const HeldEnd heldEnd {};

    FrontendLifecycle lifecycle {
        dispatcher, backend, *runSession, [this] { return makeTray(); },
        FrontendLifecycle::mainWindowFactory<OrvalVPNMainWindow>([this] { return makeWindow(); })};

    World()
    {
        backend.frontend = &dispatcher;
        dispatcher.add(runSession);
        dispatcher.add(logOnly);
        lifecycle.setExitRequest([this](int code) { exits << code; });
        lifecycle.setSystemTrayCheck([] { return true; });
        sites.reload();
    }

    ~World()
    {
        dispatcher.removeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QSharedPointer<TrayIcon> makeTray()
    {
        QSharedPointer<TrayIcon> made(new NotifyingTrayIcon(backend, os, statistics, sites, *runSession),
                                      &QObject::deleteLater);
        tray = made.data();
        return made;
    }

    QSharedPointer<OrvalVPNMainWindow> makeWindow()
    {
        QSharedPointer<OrvalVPNMainWindow> window(
            new OrvalVPNMainWindow(os, tracker, &network, statistics, backend, sites, *runSession, lifeCycle),
            &QObject::deleteLater);
        windows << window.data();
        return window;
    }

    OrvalVPNMainWindow *window() const { return windows.isEmpty() ? nullptr : windows.last().data(); }

    // The notice box shown over the window, if any.
    QMessageBox *windowBox() const
    {
        OrvalVPNMainWindow *const shown = window();
        if (!shown)
            return nullptr;
        for (QMessageBox *box : shown->findChildren<QMessageBox *>()) {
            if (box->isVisible())
                return box;
        }
        return nullptr;
    }

    // Connected, then the engine died: the end holds the traffic.
    void holdAnEnd()
    {
        dispatcher.onVpnStartupProgress(
            VpnStartupProgress(noParameters(), "INIT_CONNECTION", VpnStartupProgress::INITIAL));
        dispatcher.onVpnStartupResult(VpnStartupResult(noParameters(), VpnStartupResult::STARTED, "VPN started", 0));
        dispatcher.onUpdateState(VpnConnectionState(noParameters()));
        heldEnd.tell(dispatcher);
    }

    // What the backend does on a stop or a new start during the hold: the
    // hold is given back, the run ends (a start then begins).
    void releaseTheHold(bool newStart)
    {
        dispatcher.onConnectionPhase(ConnectionPhase());
        dispatcher.vpnTerminated(VpnTerminationReport(noParameters()));
        if (newStart)
            dispatcher.onVpnStartupProgress(
                VpnStartupProgress(noParameters(), "INIT_CONNECTION", VpnStartupProgress::INITIAL));
    }
};

} // namespace

// While the window presents an end's held notice, every way out the user has
// leaves the client as it must: alive unless Quit was chosen, the hold given
// back only by an answer, a Disconnect, a new start or the Quit, never a box
// outliving its window or a window deleted under its box (ASan sees that).
class TestHeldNoticeExits : public QObject
{
    Q_OBJECT

    QSharedPointer<AnsweringMessageBoxFactory> m_factory;

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(vpnbackend);
        QVERIFY(BuiltInCatalogue::install());
    }

    void init()
    {
        BuiltInCatalogue::resetPreferences();
        Settings().setDefaultServerSite(QStringLiteral("CHE-Zurich"));
        m_factory.reset(new AnsweringMessageBoxFactory);
        MessageBoxFactory::setInstance(m_factory);
    }

    void cleanup()
    {
        MessageBoxFactory::setInstance({});
        m_factory.reset();
    }

    void waysOut_data()
    {
        QTest::addColumn<QString>("before"); // "" or "hidden and shown again"
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("hideOnConnect");
        QTest::addColumn<bool>("quits");
        // How the hold ends: "answer" (the notice's answer), "stop" (the
        // backend told to stop), "start" (a new start), "" (still held).
        QTest::addColumn<QString>("release");
        // Where the notice is afterwards: "window", "tray", "none".
        QTest::addColumn<QString>("noticeIn");

        for (const QString &before : {QString(), QStringLiteral("hidden and shown again")}) {
            for (const bool hide : {false, true}) {
                const QString tag =
                    (before.isEmpty() ? QString() : before + ", ") + (hide ? "hide on connect, " : "") + "%1";
                const auto row = [&](const QString &way, bool quits, const QString &release, const QString &noticeIn) {
                    QTest::newRow(qPrintable(tag.arg(way))) << before << way << hide << quits << release << noticeIn;
                };
                row("the box answered", false, "answer", "none");
                row("the window's Disconnect", false, "stop", "none");
                row("tray Disconnect", false, "stop", "none");
                row("tray Connect", false, "start", "none");
                row("tray Show/Hide", false, "", "tray");
                row("tray Show/Hide twice", false, "", "window");
                // Offscreen no system tray shows the icon: closing the window
                // quits, minimising keeps it (the lab has a tray).
                row("the close button", true, "stop", "none");
                row("minimised", false, "", "window");
                row("tray Quit", true, "stop", "none");
                row("File > Quit", true, "stop", "none");
            }
        }
    }

    void waysOut()
    {
        QFETCH(QString, before);
        QFETCH(QString, way);
        QFETCH(bool, hideOnConnect);
        QFETCH(bool, quits);
        QFETCH(QString, release);
        QFETCH(QString, noticeIn);
        {
            Settings settings;
            settings.setCloseToTray(true);
            settings.setMinimizeToTray(true);
            settings.setStillActiveWarningEnable(false);
            settings.setMinimizeOnConnect(hideOnConnect);
            settings.setAutoLoginOnConnect(hideOnConnect);
            if (hideOnConnect)
                settings.rememberCredentials("user", "secret");
        }
        World world;
        // Every window's notice stays up until the user acts.
        for (int i = 0; i < 4; ++i)
            m_factory->answers << RecordingMessageBoxFactory::keepOpen();
        world.lifecycle.createStartupFrontends(true, false);
        world.holdAnEnd();
        QTRY_VERIFY(world.windowBox());
        if (!before.isEmpty()) {
            world.lifecycle.toggleMainWindowVisibility();
            QTRY_VERIFY(!world.window());
            world.lifecycle.toggleMainWindowVisibility();
            QTRY_VERIFY(world.windowBox());
        }
        QPointer<QMessageBox> box = world.windowBox();
        QCOMPARE(box->windowModality(), Qt::NonModal);
        QCOMPARE(box->text(), world.heldEnd.notice.getMessage());

        if (way == "the box answered") {
            box->button(QMessageBox::Ok)->click();
        } else if (way == "the window's Disconnect") {
            QPushButton &disconnect = BuiltInCatalogue::child<QPushButton>(
                BuiltInCatalogue::child<QWidget>(*world.window(), "statusWidget"), "disconnect");
            disconnect.click();
        } else if (way == "tray Disconnect") {
            world.tray->sendStopVPNToBackend();
        } else if (way == "tray Connect") {
            world.tray->connectToDefault();
            QCOMPARE(world.backend.callsOf("startVPN").size(), 1);
        } else if (way == "tray Show/Hide") {
            emit world.tray->toggleMainWindowVisibility();
        } else if (way == "tray Show/Hide twice") {
            emit world.tray->toggleMainWindowVisibility();
            QTRY_VERIFY(!world.window());
            emit world.tray->toggleMainWindowVisibility();
        } else if (way == "the close button") {
            world.window()->close();
        } else if (way == "minimised") {
            world.window()->showMinimized();
        } else if (way == "tray Quit") {
            world.tray->onQuitApplication();
        } else {
            world.window()->findChild<QAction *>("actionQuit")->trigger();
        }
        // The backend reports what it was told to do.
        if (world.backend.callsOf("stopVPN").size() + world.backend.callsOf("startVPN").size() > 0)
            world.releaseTheHold(way == "tray Connect");
        QTest::qWait(20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(world.exits, quits ? QList<int> {0} : QList<int>());
        const QString closeEvent = QStringLiteral("closeEvent %1").arg(world.heldEnd.notice.getId());
        if (release.isEmpty()) {
            QVERIFY2(!world.backend.calls.contains(closeEvent), "released without an answer");
            QVERIFY(world.runSession->phase().isHeld());
        } else if (release == "answer") {
            QCOMPARE(world.backend.callsOf("closeEvent"), QStringList {closeEvent});
        } else if (release == "stop") {
            QCOMPARE(world.backend.callsOf("stopVPN").size(), 1);
        }
        if (noticeIn == "window") {
            QVERIFY(world.windowBox());
            QCOMPARE(world.windowBox()->text(), world.heldEnd.notice.getMessage());
        } else if (noticeIn == "tray") {
            QVERIFY(!world.windowBox());
            QCOMPARE(parentlessBoxes().size(), 1);
        } else if (!quits) {
            QVERIFY(!world.windowBox());
            QCOMPARE(parentlessBoxes().size(), 0);
        }
        // A box never outlives the window it belongs to.
        if (!world.window())
            QVERIFY(box.isNull());
    }

    void openDialogsGoWithTheirWindow_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::newRow("the preferences") << "preferences";
        QTest::newRow("a dialog of the preferences") << "DNS list";
        QTest::newRow("About") << "about";
        QTest::newRow("the still-active question of File > Quit") << "quit question";
        QTest::newRow("a question after a start's failed checks") << "checks question";
    }

    // The window goes to the tray (Show/Hide) while a dialog or question of
    // its own is open: the dialog goes with it, unanswered, nothing crashes
    // (ASan sees a use after free), nothing quits or starts.
    void openDialogsGoWithTheirWindow()
    {
        QFETCH(QString, opened);
        Settings().setStillActiveWarningEnable(true);
        World world;
        QPointer<QDialog> dialog;
        const RecordingMessageBoxFactory::Answer keep = [&dialog](QDialog &shown) { dialog = &shown; };
        m_factory->answers = {keep, keep};
        world.lifecycle.createStartupFrontends(true, false);
        QTRY_VERIFY(world.window());
        OrvalVPNMainWindow &window = *world.window();
        if (opened == "preferences" || opened == "DNS list") {
            window.findChild<QAction *>("actionPreferences")->trigger();
            if (opened == "DNS list")
                BuiltInCatalogue::child<QPushButton>(*dialog, "dnsListWidget").click();
        } else if (opened == "about") {
            window.findChild<QAction *>("actionAbout")->trigger();
        } else if (opened == "quit question") {
            world.dispatcher.onVpnStartupProgress(
                VpnStartupProgress(noParameters(), "INIT_CONNECTION", VpnStartupProgress::INITIAL));
            window.findChild<QAction *>("actionQuit")->trigger();
        } else {
            world.dispatcher.onVpnStartupResult(
                VpnStartupResult(noParameters(), VpnStartupResult::PRELIMINARY_CHECKS_FAILED, QString(),
                                 VpnStartupResult::ROUTING_TABLE_MANAGER_PROGRAM_CHECK_FAILED));
        }
        QVERIFY(dialog && dialog->isVisible());
        // Owned by the window, however deep.
        QObject *owner = dialog->parent();
        while (owner && owner != &window)
            owner = owner->parent();
        QVERIFY(owner);

        emit world.tray->toggleMainWindowVisibility();
        QTRY_VERIFY(!world.window());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dialog.isNull());
        QCOMPARE(world.exits, QList<int>());
        QCOMPARE(world.backend.callsOf("startVPN"), QStringList());
        QCOMPARE(world.backend.callsOf("stopVPN"), QStringList());
    }
};

QTEST_MAIN(TestHeldNoticeExits)
#include "tst_heldnoticeexits.moc"
