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
#include "gui/ApplicationTranslation.h"
#include "gui/TrayIcon.h"
#include "prefs/Settings.h"
#include "prefs/UserStatistics.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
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
    FakeBackendStateTracker m_tracker;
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
        m_tray.reset(new TrayIcon(m_backend, m_os, m_tracker, m_statistics, m_sites, m_session));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QTRY_VERIFY_WITH_TIMEOUT(!icon().geometry().isEmpty() && icon().geometry().bottom() > screen.height() / 2,
                                 10000);
    }

    void cleanupTestCase() { m_tray.reset(); }

    void looksDock()
    {
        saveDockedLook(QStringLiteral("disconnected-x4"));
        m_tray->onConnecting();
        saveDockedLook(QStringLiteral("connecting-x4"));
        m_tray->onConnected();
        saveDockedLook(QStringLiteral("connected-x4"));
        QVERIFY(!Screenshot::saveScreen(QStringLiteral("connected-screen")).isEmpty());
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

    // The end of the connection shows its balloon with the product's name.
    void disconnectedBalloon()
    {
        m_tray->onDisconnected();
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
        QCOMPARE(lookOf(icon().icon()), lookOf(TrayIcon::HELD_IMAGE));

        QTRY_COMPARE_WITH_TIMEOUT(parentlessBoxes().size(), 1, 10000);
        QMessageBox *box = parentlessBoxes().first();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QCOMPARE(box->text(), heldEnd.notice.getMessage());
        QTest::qWait(300);
        QVERIFY(!Screenshot::saveScreen(QStringLiteral("held-box")).isEmpty());

        // The docked icon asked for its tool tip, as the pointer resting on it does.
        QWidget *docked = visibleTopLevel("QSystemTrayIconSys");
        QVERIFY(docked);
        QHelpEvent hover(QEvent::ToolTip, docked->rect().center(), docked->mapToGlobal(docked->rect().center()));
        QApplication::sendEvent(docked, &hover);
        QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevel("QTipLabel"), 10000);
        QWidget *tip = visibleTopLevel("QTipLabel");
        QVERIFY(QTest::qWaitForWindowExposed(tip));
        const QString tipText = qobject_cast<QLabel *>(tip)->text();
        QVERIFY2(tipText.contains("Traffic held: the VPN engine stopped unexpectedly."), qPrintable(tipText));
        QVERIFY2(tipText.contains("until you answer the notice, disconnect or connect again"), qPrintable(tipText));
        QTest::qWait(300);
        Screenshot::save(Screenshot::grabScreen(cornerOf(*tip)), QStringLiteral("held-tool-tip-close-up"));

        // The box leaves the menu to the user.
        QMenu *menu = nullptr;
        openMenu(menu);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(menuTexts(*menu), QStringList({"Traffic held: the VPN engine stopped unexpectedly.", "Show/Hide",
                                                "Server", "Connect", "Disconnect", "Quit"}));
        QTest::qWait(300);
        QVERIFY(!Screenshot::saveScreen(QStringLiteral("held-menu")).isEmpty());
        Screenshot::save(Screenshot::grabScreen(cornerOf(*menu)), QStringLiteral("held-menu-close-up"));
        menu->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());

        box->button(QMessageBox::Ok)->click();
        QCOMPARE(m_backend.calls, QStringList {QStringLiteral("closeEvent %1").arg(heldEnd.notice.getId())});
        m_session.onConnectionPhase(ConnectionPhase());
        QCOMPARE(lookOf(icon().icon()), lookOf(TrayIcon::DISCONNECTED_IMAGE));
        QCOMPARE(icon().toolTip(), QString("OrvalVPN - Disconnected"));
        QVERIFY(parentlessBoxes().isEmpty());
    }
};

QTEST_MAIN(TestTrayIconXvfb)
#include "tst_trayiconxvfb.moc"
