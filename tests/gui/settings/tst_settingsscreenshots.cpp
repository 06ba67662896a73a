#include "../BuiltInCatalogue.h"
#include "../MainWindowServices.h"
#include "ModalAnswer.h"
#include "Screenshot.h"

#include "gui/ApplicationTranslation.h"
#include "gui/MessageBoxOrvalVPN.h"
#include "gui/StyleOrvalVpn.h"
#include "gui/StyleSheet.h"
#include "prefs/MtuPreference.h"
#include "prefs/Settings.h"
#include "ui_SettingsWidget.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QTranslator>
#include <QWindow>

#include <functional>

// Pictures of the settings form's tabs and of the small settings dialogs, for
// a person to look at; nothing is compared. The dialogs are opened as the
// product opens them: the preferences from the main window's menu, with the
// run's message boxes, translation and styles installed, and the small
// dialogs from the buttons of the settings form.
class TestSettingsScreenshots : public QObject
{
    Q_OBJECT

    QTranslator m_translator;
    QScopedPointer<MainWindowServices> m_services;

    static void shoot(QWidget &window, const QString &name)
    {
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!Screenshot::saveWidget(window, name).isEmpty());
    }

    template<typename T>
    static T &child(QWidget &parent, const char *name)
    {
        T *found = parent.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("No %s named %s", T::staticMetaObject.className(), name);
        return *found;
    }

    // Opens the preferences from the main window, runs act while they are up
    // and cancels them; returns once they are cancelled.
    void withPreferences(const std::function<void(QDialog &)> &act)
    {
        bool acted = false;
        whenModal([&acted, act](QWidget &modal) {
            auto &dialog = static_cast<QDialog &>(modal);
            act(dialog);
            acted = true;
            dialog.reject();
        });
        m_services->window->findChild<QAction *>(QStringLiteral("actionPreferences"))->trigger();
        QVERIFY(modalActsDone());
        QVERIFY(acted);
    }

    // Clicks the button that opens a small dialog, runs act on that dialog
    // and cancels it; returns once it is cancelled.
    static void withDialogOf(QAbstractButton &opener, const std::function<void(QDialog &)> &act)
    {
        whenModal([act](QWidget &modal) {
            auto &dialog = static_cast<QDialog &>(modal);
            act(dialog);
            dialog.reject();
        });
        opener.click();
        QVERIFY(modalActsDone());
    }

    // The combo box's list opens from the combo box's left edge and ends
    // within its window (or the combo box itself, if wider), as high as the
    // rows the combo box shows at most, within its window's screen.
    static void checkPopupWithin(QComboBox &combo, const QString &picture = QString())
    {
        combo.showPopup();
        QWidget &popup = *combo.view()->window();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        const QRect shown = popup.geometry();
        if (!picture.isEmpty())
            QVERIFY(!Screenshot::saveScreen(picture).isEmpty());
        combo.hidePopup();
        const int left = combo.mapToGlobal(QPoint(0, 0)).x();
        const int right = qMax(left + combo.width() - 1, combo.window()->geometry().right());
        QVERIFY2(shown.left() == left && shown.right() <= right,
                 qPrintable(QStringLiteral("%1: list at %2..%3, room at %4..%5")
                                .arg(combo.objectName())
                                .arg(shown.left())
                                .arg(shown.right())
                                .arg(left)
                                .arg(right)));
        const QRect screen = combo.window()->windowHandle()->screen()->availableGeometry();
        const int rows = qMin(combo.count(), combo.maxVisibleItems());
        // The rows and a frame of a few pixels around them.
        const int usual = rows * combo.view()->sizeHintForRow(0) + 12;
        QVERIFY2(screen.contains(shown) && shown.height() <= usual,
                 qPrintable(QStringLiteral("%1: list %2 px high at %3..%4, %5 rows of %6 px, screen %7..%8")
                                .arg(combo.objectName())
                                .arg(shown.height())
                                .arg(shown.top())
                                .arg(shown.bottom())
                                .arg(rows)
                                .arg(combo.view()->sizeHintForRow(0))
                                .arg(screen.top())
                                .arg(screen.bottom())));
    }

    // Every shown and enabled combo box of the widget.
    static void checkEveryPopupWithin(QWidget &widget)
    {
        for (QComboBox *combo : widget.findChildren<QComboBox *>()) {
            if (combo->isVisible() && combo->isEnabled() && combo->count() > 0)
                checkPopupWithin(*combo);
        }
    }

    static void showTab(QDialog &dialog, const char *page)
    {
        auto &tabs = child<QTabWidget>(dialog, "tabWidget");
        tabs.setCurrentWidget(&child<QWidget>(tabs, page));
    }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(vpnbackend);
        QVERIFY(BuiltInCatalogue::install());
        // What the GUI run installs before its first window.
        MessageBoxFactory::setInstance(QSharedPointer<MessageBoxOrvalVPN>::create());
        QVERIFY(ApplicationTranslation::install(m_translator));
        ServerListWidgetStyle::setInstance(QSharedPointer<StyleOrvalVpn>::create());
        {
            Settings settings;
            settings.setProcessKillList({QStringLiteral("Mail"), QStringLiteral("firefox")});
            settings.setPathToBeforeConnectScript(QStringLiteral("/opt/scripts/before.sh"));
            settings.setProxySettings(Settings::CUSTOM);
            settings.setProxyAddress(QStringLiteral("198.51.100.1"));
            settings.setProxyPort(QStringLiteral("8888"));
            settings.setInternetKillSwitch(true);
            settings.setDefaultServerSite(QStringLiteral("CHE-Zurich"));
        }
        m_services.reset(new MainWindowServices);
        m_services->os.autostart = true;
        m_services->os.networkInterfaces = {NetworkInterface(QStringLiteral("Wi-Fi")),
                                            NetworkInterface(QStringLiteral("Ethernet")),
                                            NetworkInterface(QStringLiteral("Thunderbolt Bridge"))};
        m_services->create().show();
        QVERIFY(QTest::qWaitForWindowExposed(m_services->window.data()));
    }

    void cleanupTestCase()
    {
        m_services.reset();
        ServerListWidgetStyle::setInstance({});
        MessageBoxFactory::setInstance({});
    }

    // The bare form as designed, under its own style sheet.
    void settingsTabs()
    {
        QWidget form;
        Ui_SettingsWidget ui;
        form.setStyleSheet(StyleSheet::fromResource(QStringLiteral(":/resources/settingswidget.qss")));
        ui.setupUi(&form);
        for (int i = 0; i < ui.tabWidget->count(); ++i) {
            ui.tabWidget->setCurrentIndex(i);
            form.show();
            shoot(form, QStringLiteral("settings-tab-%1-%2").arg(i).arg(ui.tabWidget->widget(i)->objectName()));
        }
    }

    // The preferences opened from the main window on each tab, as the stored
    // tab index makes them open: one size whichever tab shows first, and
    // a refused MTU does not grow them for good.
    void settingsDialogTabs()
    {
        QSet<QString> sizes;
        for (int first = 0; first < 7; ++first) {
            Settings().setSettingsDialogCurrentTabIndex(first);
            withPreferences([&sizes, first](QDialog &dialog) {
                auto &tabs = child<QTabWidget>(dialog, "tabWidget");
                shoot(dialog,
                      QStringLiteral("settings-dialog-%1-%2").arg(first).arg(tabs.currentWidget()->objectName()));
                const auto size = [&dialog] {
                    return QStringLiteral("%1x%2").arg(dialog.width()).arg(dialog.height());
                };
                sizes << size();
                showTab(dialog, "network");
                auto &mtu = child<QComboBox>(dialog, "mtuComboBox");
                mtu.setCurrentIndex(MtuPreference::ALLMTUPREFERENCES().indexOf(MtuPreference::CUSTOM_MTUPREFERENCE()));
                for (const char *typed : {"0", "1400"}) {
                    child<QLineEdit>(dialog, "mtuLineEdit").setText(QLatin1String(typed));
                    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
                    QCoreApplication::processEvents();
                    sizes << size();
                }
            });
        }
        QVERIFY2(sizes.size() == 1, qPrintable(sizes.values().join(QStringLiteral(", "))));
    }

    // The kill switch's saved choice, on or off and whichever devices it
    // takes down, opens the preferences at one size.
    void settingsDialogWhateverTheKillSwitch()
    {
        QMap<QString, QStringList> sizes;
        const QList<QStringList> choices = {
            {},
            {QStringLiteral("Wi-Fi")},
            {QStringLiteral("Wi-Fi"), QStringLiteral("Ethernet"), QStringLiteral("Thunderbolt Bridge")}};
        for (const bool on : {false, true}) {
            for (const QStringList &chosen : choices) {
                Settings settings;
                settings.setInternetKillSwitch(on);
                for (const NetworkInterface &known : qAsConst(m_services->os.networkInterfaces))
                    settings.clearInternetKillSwitchInterface(known);
                for (const QString &name : chosen)
                    settings.setInternetKillSwitchInterface(NetworkInterface(name));
                settings.setSettingsDialogCurrentTabIndex(3);
                const QString choice = QStringLiteral("%1-%2-chosen").arg(on ? "on" : "off").arg(chosen.size());
                withPreferences([&sizes, &choice](QDialog &dialog) {
                    shoot(dialog, QStringLiteral("settings-dialog-kill-switch-") + choice);
                    sizes[QStringLiteral("%1x%2").arg(dialog.width()).arg(dialog.height())] << choice;
                });
            }
        }
        Settings().setInternetKillSwitch(true);
        QStringList told;
        for (auto size = sizes.cbegin(); size != sizes.cend(); ++size)
            told << size.key() + QStringLiteral(": ") + size.value().join(QStringLiteral(", "));
        QVERIFY2(sizes.size() == 1, qPrintable(told.join(QStringLiteral("; "))));
    }

    // Each refused value of the form, with the line that says why.
    void settingsRefusals()
    {
        withPreferences([](QDialog &dialog) {
            showTab(dialog, "network");
            auto &mtu = child<QComboBox>(dialog, "mtuComboBox");
            mtu.setCurrentIndex(MtuPreference::ALLMTUPREFERENCES().indexOf(MtuPreference::CUSTOM_MTUPREFERENCE()));
            child<QLineEdit>(dialog, "mtuLineEdit").setText(QStringLiteral("70000"));
            shoot(dialog, QStringLiteral("refused-mtu"));
            mtu.setCurrentIndex(0);

            showTab(dialog, "appkill");
            child<QLineEdit>(dialog, "nameOfProcessToAdd").setText(QStringLiteral("   "));
            shoot(dialog, QStringLiteral("refused-process-name"));
            child<QLineEdit>(dialog, "nameOfProcessToAdd").setText(QStringLiteral("Stelvane"));
            shoot(dialog, QStringLiteral("refused-process-helper"));
            child<QLineEdit>(dialog, "nameOfProcessToAdd").setText(QStringLiteral("ss-local"));
            shoot(dialog, QStringLiteral("refused-process-engine"));
            child<QLineEdit>(dialog, "nameOfProcessToAdd").clear();

            showTab(dialog, "proxy");
            child<QLineEdit>(dialog, "proxyPort").setText(QStringLiteral("0"));
            shoot(dialog, QStringLiteral("refused-proxy-port"));
            child<QLineEdit>(dialog, "proxyAddress").setText(QStringLiteral("198.51.100."));
            shoot(dialog, QStringLiteral("refused-proxy-address-and-port"));
            child<QLineEdit>(dialog, "proxyPort").setText(QStringLiteral("8888"));
            child<QLineEdit>(dialog, "proxyAddress").clear();
            shoot(dialog, QStringLiteral("refused-proxy-address-empty"));
            QTest::keyClicks(&child<QLineEdit>(dialog, "proxyAddress"), QStringLiteral("proxy.example"));
            shoot(dialog, QStringLiteral("refused-proxy-host-name"));
            child<QLineEdit>(dialog, "proxyAddress").clear();
            QTest::keyClicks(&child<QLineEdit>(dialog, "proxyAddress"), QStringLiteral(" 198.51.100.8 "));
            shoot(dialog, QStringLiteral("proxy-address-typed-with-blanks"));
        });
    }

    void dnsListDialogs()
    {
        withPreferences([](QDialog &settings) {
            showTab(settings, "network");
            withDialogOf(child<QPushButton>(settings, "dnsListWidget"), [](QDialog &list) {
                shoot(list, QStringLiteral("dns-list-dialog"));
                withDialogOf(child<QPushButton>(list, "customDNSListAdd"), [](QDialog &entry) {
                    // The widest addresses, to show that the address fields fit them.
                    child<QLineEdit>(entry, "nameNS").setText(QStringLiteral("Office"));
                    child<QLineEdit>(entry, "dns1Address").setText(QStringLiteral("208.167.222.222"));
                    child<QLineEdit>(entry, "dns2Address").setText(QStringLiteral("255.255.255.254"));
                    shoot(entry, QStringLiteral("dns-list-entry-dialog"));
                    child<QLineEdit>(entry, "nameNS").setText(QStringLiteral("VPN DNS"));
                    shoot(entry, QStringLiteral("dns-list-entry-refused-name"));
                    child<QLineEdit>(entry, "nameNS").setText(QStringLiteral("Office"));
                    child<QLineEdit>(entry, "dns2Address").setText(QStringLiteral("10.0."));
                    shoot(entry, QStringLiteral("dns-list-entry-refused-address"));
                });
            });
        });
    }

    // A name of thousands of characters neither widens the name-server list
    // nor makes the name-server lists of the preferences span the screen.
    void longNameServerName()
    {
        const QString name(5000, QLatin1Char('n'));
        withPreferences([&name](QDialog &settings) {
            showTab(settings, "network");
            QSize opened;
            QSize needed;
            whenModal([&](QWidget &modal) {
                auto &list = static_cast<QDialog &>(modal);
                QVERIFY(QTest::qWaitForWindowExposed(&list));
                opened = list.size();
                whenModal([&name](QWidget &entry) {
                    child<QLineEdit>(entry, "nameNS").setText(name);
                    child<QLineEdit>(entry, "dns1Address").setText(QStringLiteral("192.0.2.1"));
                    child<QPushButton>(entry, "okButton").click();
                });
                child<QPushButton>(list, "customDNSListAdd").click();
                QVERIFY(modalActsDone());
                // What the list needs once its layout has taken the entry in:
                // more than it has would grow the dialog.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                needed = list.minimumSizeHint();
                shoot(list, QStringLiteral("dns-list-dialog-long-name"));
                child<QPushButton>(list, "okButton").click();
            });
            child<QPushButton>(settings, "dnsListWidget").click();
            QVERIFY(modalActsDone());
            QVERIFY2(needed.width() <= opened.width() && needed.height() <= opened.height(),
                     qPrintable(QStringLiteral("opened at %1 x %2, needs %3 x %4")
                                    .arg(opened.width())
                                    .arg(opened.height())
                                    .arg(needed.width())
                                    .arg(needed.height())));
            auto &after = child<QComboBox>(settings, "afterConnectDnsComboBox");
            QVERIFY(after.findText(name) > 0);
            checkPopupWithin(after);
            withDialogOf(child<QPushButton>(settings, "setSystemDNSButton"), [](QDialog &dialog) {
                QVERIFY(QTest::qWaitForWindowExposed(&dialog));
                checkPopupWithin(child<QComboBox>(dialog, "nameServerComboBox"));
            });
        });
    }

    // Every drop-down list stays within its window's screen at the usual
    // height: the main window's, the preferences' (on every tab) and the
    // dedicated-IP dialog's, whose country list is long.
    void dropDownsWithinTheirScreen()
    {
        checkEveryPopupWithin(*m_services->window);
        withPreferences([](QDialog &settings) {
            auto &tabs = child<QTabWidget>(settings, "tabWidget");
            for (int i = 0; i < tabs.count(); ++i) {
                tabs.setCurrentIndex(i);
                checkEveryPopupWithin(*tabs.widget(i));
            }
            showTab(settings, "serverSites");
            withDialogOf(child<QPushButton>(settings, "serverSitesDedicatedIpAdd"), [](QDialog &entry) {
                QVERIFY(QTest::qWaitForWindowExposed(&entry));
                checkPopupWithin(child<QComboBox>(entry, "serverSitesDedicatedIpCountryCode"),
                                 QStringLiteral("server-site-entry-countries"));
                checkEveryPopupWithin(entry);
            });
        });
    }

    void serverSiteEntryDialog()
    {
        withPreferences([](QDialog &settings) {
            showTab(settings, "serverSites");
            withDialogOf(child<QPushButton>(settings, "serverSitesDedicatedIpAdd"), [](QDialog &entry) {
                shoot(entry, QStringLiteral("server-site-entry-opened"));
                auto &address = child<QLineEdit>(entry, "serverSitesDedicatedIpAddress");
                address.setText(QStringLiteral("203.113.200.254"));
                shoot(entry, QStringLiteral("server-site-entry-dialog"));
                address.setText(QStringLiteral("203.113.200."));
                shoot(entry, QStringLiteral("server-site-entry-refused"));
            });
        });
    }

    void systemNameServerDialog()
    {
        withPreferences([](QDialog &settings) {
            showTab(settings, "network");
            withDialogOf(child<QPushButton>(settings, "setSystemDNSButton"),
                         [](QDialog &dialog) { shoot(dialog, QStringLiteral("system-name-server-dialog")); });
        });
    }

    // The log window before any log file exists, opened from the Debug tab.
    void logDialogWithoutLog()
    {
        withPreferences([](QDialog &settings) {
            showTab(settings, "debug");
            auto &logButton = child<QPushButton>(settings, "showLogButton");
            logButton.setEnabled(true);
            withDialogOf(logButton, [](QDialog &log) { shoot(log, QStringLiteral("log-dialog-without-log")); });
        });
    }

    // The kill switch is on with no interface chosen (see the Network tab's
    // picture): the dialog, then the tab once one is chosen.
    void killSwitchInterfacesDialog()
    {
        withPreferences([](QDialog &settings) {
            showTab(settings, "network");
            whenModal([](QWidget &modal) {
                auto &dialog = static_cast<QDialog &>(modal);
                shoot(dialog, QStringLiteral("kill-switch-interfaces-dialog"));
                auto &list = child<QListWidget>(dialog, "internetKillSwitchInterfaces");
                list.findItems(QStringLiteral("Wi-Fi"), Qt::MatchExactly).value(0)->setCheckState(Qt::Checked);
                child<QPushButton>(dialog, "okButton").click();
            });
            child<QPushButton>(settings, "internetKillSwitchShowDialogButton").click();
            QVERIFY(modalActsDone());
            shoot(settings, QStringLiteral("settings-kill-switch-covering-wifi"));
        });
    }

    void minimizeOnConnectNote_data()
    {
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<bool>("autoLogin");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("note");
        const QString remember = QStringLiteral("The window hides when you connect only if your credentials are "
                                                "remembered: tick \"Remember Credentials\" on the connect page.");
        const QString autoLogin =
            QStringLiteral("The window hides when you connect only with \"Auto login on connect\", which is off.");
        QTest::newRow("remembered and used at once") << true << true << true << QString();
        QTest::newRow("not ticked") << false << true << false << QString();
        QTest::newRow("credentials not remembered") << false << true << true << remember;
        QTest::newRow("automatic login off") << true << false << true << autoLogin;
    }

    // "Hide window to system tray when connected" hides the window only when
    // the credentials are remembered and used at once (else the window may be
    // needed to ask for them): where it is ticked, the form says what keeps
    // it from hiding the window.
    void minimizeOnConnectNote()
    {
        QFETCH(bool, remembered);
        QFETCH(bool, autoLogin);
        QFETCH(bool, ticked);
        QFETCH(QString, note);
        // trayer takes a moment to claim the tray; the choice means nothing without one.
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 15000);
        {
            Settings settings;
            settings.setTrayIconEnabled(true);
            settings.setMinimizeOnConnect(ticked);
            settings.setAutoLoginOnConnect(autoLogin);
            if (remembered)
                settings.rememberCredentials(QStringLiteral("alice"), QStringLiteral("s3cret"));
            else
                settings.forgetCredentials();
            settings.setSettingsDialogCurrentTabIndex(0);
        }
        withPreferences([&note](QDialog &dialog) {
            const auto &shown = child<QLabel>(dialog, "minimizeOnConnectNote");
            QVERIFY(child<QCheckBox>(dialog, "minimizeOnConnect").isEnabled());
            QCOMPARE(shown.isVisible(), !note.isEmpty());
            QCOMPARE(shown.text(), note);
            shoot(dialog,
                  QStringLiteral("settings-minimize-on-connect-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        });
    }

    // The note follows the form: the box ticked, the tray given up, the
    // credentials forgotten (which the form does at once).
    void minimizeOnConnectNoteFollowsTheForm()
    {
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 15000);
        {
            Settings settings;
            settings.setTrayIconEnabled(true);
            settings.setMinimizeOnConnect(false);
            settings.setAutoLoginOnConnect(true);
            settings.rememberCredentials(QStringLiteral("alice"), QStringLiteral("s3cret"));
        }
        withPreferences([](QDialog &dialog) {
            const auto &note = child<QLabel>(dialog, "minimizeOnConnectNote");
            auto &box = child<QCheckBox>(dialog, "minimizeOnConnect");
            box.setChecked(true);
            QVERIFY(note.isHidden());
            whenModal(
                [](QWidget &question) { qobject_cast<QMessageBox *>(&question)->button(QMessageBox::Ok)->click(); });
            child<QPushButton>(dialog, "forgetCredentials").click();
            QVERIFY(modalActsDone());
            QVERIFY(!Settings().remembersCredentials());
            QVERIFY(note.isVisible());
            child<QCheckBox>(dialog, "enableTrayIcon").setChecked(false);
            QVERIFY(note.isHidden());
            child<QCheckBox>(dialog, "enableTrayIcon").setChecked(true);
            QVERIFY(note.isVisible());
            box.setChecked(false);
            QVERIFY(note.isHidden());
        });
    }
};

QTEST_MAIN(TestSettingsScreenshots)
#include "tst_settingsscreenshots.moc"
