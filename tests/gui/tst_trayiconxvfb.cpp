// The tray frontend in a real system tray (Xvfb with trayer, label
// gui-xvfb): it docks, a right-click on it opens its menu, its balloons
// carry the translated texts, and a held end shows in its look, tool tip and
// menu and in a box of its own. Screenshots of each look, of the open menu,
// the tool tip and the box go to build/screenshots/ for people to look at.
#include "Screenshot.h"
#include "TrayIconFixture.h"

#include "catalogue/ConnectionSessionModel.h"
#include "catalogue/LocalConfigSource.h"
#include "catalogue/ServerSiteModel.h"
#include "core/VpnStartupProgress.h"
#include "core/VpnStartupResult.h"
#include "core/VpnTerminationReport.h"
#include "gui/ApplicationTranslation.h"
#include "gui/TrayIcon.h"
#include "gui/TrayNotifications.h"
#include "prefs/Settings.h"
#include "prefs/UserStatistics.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolTip>
#include <QTranslator>

namespace {

QStringList labelTexts(const QWidget &widget)
{
    QStringList texts;
    for (const QLabel *label : widget.findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

} // namespace

class TestTrayIconXvfb : public QObject
{
    Q_OBJECT

    QTranslator m_translator;
    RecordingVpnBackend m_backend;
    RecordingOsAbstraction m_os;
    UserStatistics m_statistics;
    ServerSiteModel m_sites;
    ConnectionSessionModel m_session;
    QScopedPointer<TrayIcon> m_tray;

    QSystemTrayIcon &icon() const { return *m_tray->findChild<QSystemTrayIcon *>(); }

    // Opens the menu with a right-click on the docked icon; `menu` is then the open one.
    static void openMenu(QMenu *&menu)
    {
        QWidget *docked = visibleTopLevel("QSystemTrayIconSys");
        QVERIFY(docked);
        QTest::mouseClick(docked, Qt::RightButton, Qt::NoModifier, docked->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), 10000);
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(QTest::qWaitForWindowExposed(menu));
    }

    // The menu and the docked icon, with some room around them.
    QRect cornerOf(const QWidget &widget) const
    {
        return widget.geometry().united(icon().geometry()).adjusted(-20, -20, 20, 20)
               & QGuiApplication::primaryScreen()->geometry();
    }

    // The tool tip the docked icon shows as the pointer rests on it; a
    // picture of it goes to `picture`, and it must fit the screen.
    QString hoverToolTip(const QString &picture)
    {
        QWidget *docked = visibleTopLevel("QSystemTrayIconSys");
        if (!docked)
            return QString();
        QHelpEvent hover(QEvent::ToolTip, docked->rect().center(), docked->mapToGlobal(docked->rect().center()));
        QApplication::sendEvent(docked, &hover);
        if (!QTest::qWaitFor([] { return visibleTopLevel("QTipLabel"); }, 10000))
            return QString();
        QWidget *tip = visibleTopLevel("QTipLabel");
        if (!QTest::qWaitForWindowExposed(tip))
            return QString();
        QTest::qWait(300);
        Screenshot::save(Screenshot::grabScreen(cornerOf(*tip)), picture);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        if (!screen.contains(tip->geometry()))
            qWarning() << "The tool tip" << tip->geometry() << "leaves the screen" << screen;
        return screen.contains(tip->geometry()) ? qobject_cast<QLabel *>(tip)->text() : QString();
    }

    // The docked icon, four times enlarged, as the tray shows it.
    void saveDockedLook(const QString &name)
    {
        QTest::qWait(300);
        const QImage docked = Screenshot::grabScreen(icon().geometry());
        QVERIFY(!Screenshot::save(docked.scaled(docked.size() * 4), name).isEmpty());
    }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(vpnbackend);
        QCoreApplication::setOrganizationName(QStringLiteral("OrvalVPN-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_trayiconxvfb"));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(ApplicationTranslation::install(m_translator));
        LocalConfigSource().execute();
        Settings settings;
        settings.setTrayIconEnabled(true);
        settings.setDisplayNotifications(true);
        // trayer takes a moment to claim the tray after it starts.
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 15000);
        // As the run's lifecycle tells it of a tray a system tray shows.
        m_session.setWayOut(ConnectionPhase::WayOut::AnswerDisconnectOrConnect);
        m_tray.reset(new TrayIcon(m_backend, m_os, m_statistics, m_sites, m_session));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QTRY_VERIFY_WITH_TIMEOUT(!icon().geometry().isEmpty() && icon().geometry().bottom() > screen.height() / 2,
                                 10000);
    }

    void cleanupTestCase() { m_tray.reset(); }

    void looksDock()
    {
        saveDockedLook(QStringLiteral("disconnected-x4"));
        const QSharedPointer<ConnectionParameters> parameters =
            parametersFor(HalvorixServerSite(QStringLiteral("NOR"), QStringLiteral("Oslo"), QString(), QString(), false,
                                             false, QDir(), {}, QHostAddress(), GeoLocation(), QString(), 0));
        m_session.onVpnStartupProgress(
            VpnStartupProgress(parameters, VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::INITIAL));
        saveDockedLook(QStringLiteral("connecting-x4"));
        m_session.onVpnStartupResult(VpnStartupResult(parameters, VpnStartupResult::STARTED, QString(), 0));
        VpnConnectionState state(parameters);
        state.updateState(QStringLiteral("CONNECTED"), QString(), QStringLiteral("10.8.0.6"),
                          QStringLiteral("198.51.100.1"));
        m_session.onConnectionPhase(ConnectionPhase(ConnectionPhase::Stage::Connected, ConnectionPhase::Reason::None,
                                                    ConnectionFailure(), true));
        m_session.onUpdateState(state);
        saveDockedLook(QStringLiteral("connected-x4"));
        QVERIFY(!Screenshot::saveScreen(QStringLiteral("connected-screen")).isEmpty());
    }

    // The engine connects again, its cause not known yet (OpenConnect's
    // first seconds of an outage): the state word has its line in words.
    void reconnectingToolTip()
    {
        const QDateTime since = QDateTime::currentDateTime();
        m_session.onConnectionPhase(
            ConnectionPhase(ConnectionPhase::Stage::Reconnecting, ConnectionPhase::Reason::Engine,
                            ConnectionFailure(ConnectionFailure::LINK_INTERRUPTED), true, 0, since));
        VpnConnectionState state = m_session.state();
        state.updateState(QStringLiteral("RECONNECTING"), QString(), QString(), QString());
        m_session.onUpdateState(state);
        saveDockedLook(QStringLiteral("reconnecting-x4"));
        const QString tipText = hoverToolTip(QStringLiteral("reconnecting-tool-tip-close-up"));
        QCOMPARE(tipText, "OrvalVPN - RECONNECTING\nReconnecting since "
                              + QLocale().toString(since.time(), QLocale::ShortFormat)
                              + ": the connection to the server was interrupted.");
    }

    // A right-click on the docked icon opens the menu, entries in order.
    void rightClickOpensTheMenu()
    {
        QMenu *menu = nullptr;
        openMenu(menu);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(menuTexts(*menu), QStringList({"Show/Hide", "Server", "Connect", "Disconnect", "Quit"}));
        QTest::qWait(300);
        QVERIFY(!Screenshot::saveScreen(QStringLiteral("open-menu")).isEmpty());
        Screenshot::save(Screenshot::grabScreen(cornerOf(*menu)), QStringLiteral("open-menu-close-up"));
        menu->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }

    // The end of a connection that was up shows its balloon with the product's name.
    void disconnectedBalloon()
    {
        m_session.onConnectionPhase(ConnectionPhase(ConnectionPhase::Stage::Connected, ConnectionPhase::Reason::None,
                                                    ConnectionFailure(), true));
        m_session.vpnTerminated(VpnTerminationReport(m_session.parameters()));
        QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevel("QBalloonTip"), 10000);
        QWidget *balloon = visibleTopLevel("QBalloonTip");
        QVERIFY(QTest::qWaitForWindowExposed(balloon));
        const QStringList texts = labelTexts(*balloon);
        QVERIFY2(texts.contains("Disconnected!") && texts.contains("Disconnected from OrvalVPN service!"),
                 qPrintable(texts.join(" | ")));
        QCOMPARE(icon().toolTip(), QString("OrvalVPN - Disconnected"));
        QTest::qWait(300);
        saveDockedLook(QStringLiteral("disconnected-again-x4"));
        QVERIFY(!Screenshot::saveScreen(QStringLiteral("disconnected-balloon")).isEmpty());
    }

    // An end that holds the traffic, with no window: the docked look, the tool
    // tip as the tray shows it on hover, the menu with its held entry on top
    // and Disconnect and Connect offered, and the notice in a box of its own,
    // which the tray's menu stays usable beside; answering it reaches the backend.
    void heldEnd()
    {
        const HeldEnd heldEnd;
        m_session.onConnectionPhase(heldEnd.phase());
        m_session.onReceiveFatalErrorMessage(heldEnd.notice);
        m_tray->onReceiveFatalErrorMessage(heldEnd.notice);
        saveDockedLook(QStringLiteral("held-x4"));
        QCOMPARE(lookOf(icon().icon()), lookOf(TrayLook::HELD_IMAGE));

        QTRY_COMPARE_WITH_TIMEOUT(parentlessBoxes().size(), 1, 10000);
        QMessageBox *box = parentlessBoxes().first();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QCOMPARE(box->text(), heldEnd.notice.getMessage());
        QTest::qWait(300);
        QVERIFY(!Screenshot::saveScreen(QStringLiteral("held-box")).isEmpty());

        const QString tipText = hoverToolTip(QStringLiteral("held-tool-tip-close-up"));
        QVERIFY2(tipText.startsWith("OrvalVPN - Traffic held\nDisconnected: the VPN engine stopped unexpectedly.\n"),
                 qPrintable(tipText));
        QVERIFY2(tipText.contains("until you answer the notice, disconnect or connect again"), qPrintable(tipText));

        // The box leaves the menu to the user.
        QMenu *menu = nullptr;
        openMenu(menu);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(
            menuTexts(*menu),
            QStringList({QString::fromUtf8("Traffic held \u2014 Disconnected: the VPN engine stopped unexpectedly."),
                         "Show/Hide", "Server", "Connect", "Disconnect", "Quit"}));
        QTest::qWait(300);
        QVERIFY(!Screenshot::saveScreen(QStringLiteral("held-menu")).isEmpty());
        Screenshot::save(Screenshot::grabScreen(cornerOf(*menu)), QStringLiteral("held-menu-close-up"));
        menu->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());

        box->button(QMessageBox::Ok)->click();
        QCOMPARE(m_backend.calls, QStringList {QStringLiteral("closeEvent %1").arg(heldEnd.notice.getId())});
        m_session.onConnectionPhase(ConnectionPhase());
        QCOMPARE(lookOf(icon().icon()), lookOf(TrayLook::DISCONNECTED_IMAGE));
        QCOMPARE(icon().toolTip(), QString("OrvalVPN - Disconnected"));
        QVERIFY(parentlessBoxes().isEmpty());
    }

    // The "Traffic held!" balloon, still up when the hold is given back,
    // goes with it, long before its time.
    void heldBalloonGoesWithTheHold()
    {
        // Another cause than the held end's above: the same balloon twice in a row shows once.
        m_session.onConnectionPhase(ConnectionPhase(ConnectionPhase::Stage::Held, ConnectionPhase::Reason::Unasked,
                                                    ConnectionFailure(QStringLiteral("ping-exit")), true, 99));
        QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevel("QBalloonTip"), 10000);
        QVERIFY2(labelTexts(*visibleTopLevel("QBalloonTip")).contains("Traffic held!"),
                 qPrintable(labelTexts(*visibleTopLevel("QBalloonTip")).join(" | ")));
        QElapsedTimer released;
        released.start();
        m_session.onConnectionPhase(ConnectionPhase());
        QTRY_VERIFY_WITH_TIMEOUT(!visibleTopLevel("QBalloonTip"), 5000);
        QVERIFY(released.elapsed() < TrayNotifications::NOTIFICATION_MS / 2);
        QCOMPARE(icon().toolTip(), QString("OrvalVPN - Disconnected"));
    }

    // A site named with 5,000 characters: the tool tip and the balloon of
    // the connection stay on the screen, the name cut to a line, their
    // beginning in sight and their other facts kept.
    void longSiteName()
    {
        const HalvorixServerSite site(QStringLiteral("USA"), QString("W").repeated(5000), QString(), QString(), false,
                                      false, QDir(), {}, QHostAddress(), GeoLocation(), QString(), 0);
        m_session.onVpnStartupProgress(
            VpnStartupProgress(parametersFor(site), QStringLiteral("INIT_CONNECTION"), VpnStartupProgress::INITIAL));
        VpnConnectionState connected(parametersFor(site));
        connected.updateState(QStringLiteral("CONNECTED"), QString(), QStringLiteral("10.8.0.6"),
                              QStringLiteral("198.51.100.1"));
        m_session.onUpdateState(connected);

        QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevel("QBalloonTip"), 10000);
        QWidget *balloon = visibleTopLevel("QBalloonTip");
        QVERIFY(QTest::qWaitForWindowExposed(balloon));
        QTest::qWait(300);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY2(screen.contains(balloon->geometry()) && balloon->height() <= screen.height() / 3,
                 qPrintable(QStringLiteral("balloon %1 x %2").arg(balloon->width()).arg(balloon->height())));
        const QString message = labelTexts(*balloon).join(QStringLiteral(" | "));
        QVERIFY2(message.contains("Connected to  WWW") && message.contains("Remote IP: 198.51.100.1"),
                 qPrintable(message.left(300)));
        QVERIFY(!Screenshot::saveScreen(QStringLiteral("long-name-balloon")).isEmpty());

        const QString tipText = hoverToolTip(QStringLiteral("long-name-tool-tip"));
        QVERIFY2(tipText.startsWith("OrvalVPN - CONNECTED\nUSA - WWW") && tipText.endsWith("Remote IP: 198.51.100.1"),
                 qPrintable(tipText.left(300)));
        QVERIFY(visibleTopLevel("QTipLabel")->height() <= screen.height() / 3);
        QVERIFY(!Screenshot::saveScreen(QStringLiteral("long-name-tool-tip-screen")).isEmpty());
        QToolTip::hideText();
    }
};

QTEST_MAIN(TestTrayIconXvfb)
#include "tst_trayiconxvfb.moc"
