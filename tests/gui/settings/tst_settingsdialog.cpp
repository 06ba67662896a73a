/*
 * Qt Test suite that drives the settings dialog through a SettingsDialogWorld fixture, which init
 * builds anew before each test function and data row and cleanup destroys afterwards. A typical
 * test seeds the store through Settings or raw QSettings, sets world flags, opens the dialog,
 * changes named child controls and presses a button box button. It then checks the stored
 * key/value map, the raw store file, the message boxes recorded in boxes and the OS calls recorded
 * in os. Answers for message boxes must be queued on boxes before the action that raises them.
 * Data-driven tests pair each _data function with QFETCH columns, and StoreChange carries a store
 * edit into a row.
 */
#include "SettingsDialogWorld.h"
#include "gui/settings/SettingsTab.h"

#include "catalogue/HalvorixServerSite.h"
#include "catalogue/ServerSitePortFilter.h"
#include "catalogue/ServerSiteProtocolFilter.h"
#include "core/LogHandlerOption.h"
#include "prefs/DnsPreferenceAction.h"
#include "prefs/DnsRecoveryPreference.h"
#include "prefs/MtuPreference.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>

#include <functional>

using StoreChange = std::function<void(Settings &)>;
// Registering the std::function type lets QTest::addColumn<StoreChange> and QFETCH carry it
// through the test data table; without the declaration those templates do not compile for this
// type.
Q_DECLARE_METATYPE(StoreChange)

namespace {
// DNS entry shared by the "custom name servers" row; at namespace scope the capture-less lambdas
// can name it directly.
const DnsListEntry OFFICE(QStringLiteral("Office"), QHostAddress(QStringLiteral("10.0.0.1")),
                          QHostAddress(QStringLiteral("10.0.0.2")), true);

// Fixes the protocol filter to ANYPROTOCOL and the port filter to its default, so callers vary
// only country, comment, address and config directory.
HalvorixServerSite dedicatedSite(const QString &country, const QString &comment, const QString &address,
                                 const QString &configDir)
{
    // The address string becomes a QHostAddress and the path a QDir before reaching the factory.
    return HalvorixServerSite::dedicatedServerSite(country, comment, QHostAddress(address), QDir(configDir),
                                                   ServerSiteProtocolFilter(ServerSiteProtocolFilter::ANYPROTOCOL),
                                                   ServerSitePortFilter());
}

// Forwards to the world's lookup of a named child so test bodies need not repeat the class prefix.
template<typename T>
T *control(QWidget &dialog, const char *name)
{
    return SettingsDialogWorld::control<T>(dialog, name);
}

// Every preference flag of the form set to the opposite of what the store holds.
void flipEveryFlag(Settings &s)
{
    // Each flag is written as the negation of its current reading. Where a getter ends in
    // SetInPreference, that form is the one negated, so the new value is the opposite of the
    // stored preference.
    s.setAutoConnectOnStartup(!s.autoConnectOnStartup());
    s.setAutoLoginOnConnect(!s.autoLoginOnConnect());
    s.setArmKillswitchAfterFirstConnection(!s.armKillswitchAfterFirstConnection());
    s.setStillActiveWarningEnable(!s.stillActiveWarningEnable());
    s.setStartMinimized(!s.isStartMinimizedSetInPreference());
    s.setMinimizeOnConnect(!s.isMinimizeOnConnectSetInPreference());
    s.setCloseToTray(!s.isCloseToTraySetInPreference());
    s.setMinimizeToTray(!s.isMinimizeToTraySetInPreference());
    s.setDisplayNotifications(!s.isDisplayNotificationsSetInPreference());
    s.setDisplayCipherWarning(!s.displayCipherWarning());
    s.setPixelRatioToggle(!s.getPixelRatioToggle());
    s.setRememberWindowGeometry(!s.getRememberWindowGeometry());
    s.setHideFromDock(!s.getHideFromDock());
    s.setExecuteExternalScripts(!s.executeExternalScripts());
    s.setTerminateProcessesOnDisconnect(!s.terminateProcessesOnDisconnect());
    s.setPreventWebRtcLeak(!s.preventWebRtcLeak());
    s.setPreventIPv6Leak(!s.preventIPv6Leak());
    s.setSeamlessReconnect(!s.seamlessReconnect());
    s.setBlockInternetWhenNotConnected(!s.isBlockInternetWhenNotConnectedSetInPreference());
    s.setInternetKillSwitch(!s.internetKillSwitch());
    s.setRemoveInternetKillSwitchOnClose(!s.isRemoveInternetKillSwitchOnCloseSetInPreference());
    s.setRefreshDNSCache(!s.getRefreshDNSCache());
    s.setLookupHostnameBeforeConnecting(!s.getLookupHostnameBeforeConnecting());
    s.setShowLogToFileWarning(!s.getShowLogToFileWarning());
}
} // namespace

// The settings dialog loads every preference into its form and writes it back
// on Save; Cancel keeps the store as it was but for the tab shown.
class TestSettingsDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsDialogWorld> m_world;

private slots:
    // Registers the vpnbackend resource once for the whole run, before the first test function.
    void initTestCase() { Q_INIT_RESOURCE(vpnbackend); }

    // A fresh world per row keeps os records, queued answers and flags from leaking into the next
    // row.
    void init() { m_world = std::make_unique<SettingsDialogWorld>(); }
    // Destroys the world after each row.
    void cleanup() { m_world.reset(); }

    void dialogAroundTheWidget()
    {
        // open hands back an owning pointer to the dialog, which stays alive until the test
        // function returns.
        const auto dialog = m_world->open();
        QCOMPARE(dialog->objectName(), QStringLiteral("SettingsDialog"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Settings"));
        QVERIFY(dialog->isModal());
        // Each of the three standard buttons must exist in the dialog's button box.
        for (auto which : {QDialogButtonBox::Save, QDialogButtonBox::Cancel, QDialogButtonBox::RestoreDefaults})
            QVERIFY(SettingsDialogWorld::button(*dialog, which));
        // Kept in the form for their stored values, not offered.
        for (const char *hidden : {"preventWebRtcLeak", "blockOutsideDns", "CheckTunTapOnConnect"})
            QVERIFY2(control<QCheckBox>(*dialog, hidden)->isHidden(), hidden);
        // With the world's default setup the minimize-to-tray group is hidden while the
        // hide-from-dock box stays visible.
        QVERIFY(control<QWidget>(*dialog, "minimizeToTray_widget")->isHidden());
        QVERIFY(!control<QCheckBox>(*dialog, "hideFromDock")->isHidden());
        // The proxy protocol combo holds exactly two entries.
        QCOMPARE(control<QComboBox>(*dialog, "proxyProtocol")->count(), 2);
        // The protocol is looked up by item data, so index 1 must carry the integer value of
        // Settings::SOCKS5.
        QCOMPARE(control<QComboBox>(*dialog, "proxyProtocol")->itemData(1).toInt(), int(Settings::SOCKS5));
    }

    // Each row hides at most one box, so every box is seen both shown and hidden across the rows.
    void optionalBoxes_data()
    {
        QTest::addColumn<bool>("autostartSupported");
        QTest::addColumn<bool>("autoLoginAllowed");
        QTest::newRow("both offered") << true << true;
        QTest::newRow("no login items") << false << true;
        QTest::newRow("auto login not allowed") << true << false;
    }

    // A hidden box still loads and saves its stored state.
    void optionalBoxes()
    {
        // Both flags are set on the world before open, since the dialog is built from them.
        QFETCH(bool, autostartSupported);
        QFETCH(bool, autoLoginAllowed);
        // Setting os.autostart to false is what the row "no login items" uses to hide the
        // autostart box.
        m_world->os.autostart = autostartSupported;
        m_world->autoLoginAllowed = autoLoginAllowed;
        // The temporary Settings stores auto-login as true. In the "auto login not allowed" row
        // the box is hidden, and Save must still write true back rather than an unchecked state.
        Settings().setAutoLoginOnConnect(true);
        const auto dialog = m_world->open();
        QCOMPARE(control<QCheckBox>(*dialog, "autostart")->isHidden(), !autostartSupported);
        QCOMPARE(control<QCheckBox>(*dialog, "autoLogin")->isHidden(), !autoLoginAllowed);
        SettingsDialogWorld::press(*dialog, QDialogButtonBox::Save);
        QVERIFY(Settings().autoLoginOnConnect());
    }

    // Covers an empty combo, a match, an unknown value falling back to index 0, and a
    // case-sensitive comparison.
    void setCurrentItemByDataOrFirstEntry_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("selected");
        // An empty combo has nothing to select, so the index stays at -1.
        QTest::newRow("empty combo: nothing selected") << QStringList() << QVariant(QStringLiteral("b")) << -1;
        QTest::newRow("found") << QStringList {"a", "b", "c"} << QVariant(QStringLiteral("c")) << 2;
        QTest::newRow("unknown value: the first") << QStringList {"a", "b"} << QVariant(QStringLiteral("z")) << 0;
        QTest::newRow("case matters") << QStringList {"a", "b"} << QVariant(QStringLiteral("B")) << 0;
    }

    void setCurrentItemByDataOrFirstEntry()
    {
        QFETCH(QStringList, items);
        QFETCH(QVariant, value);
        QFETCH(int, selected);
        // Text is the upper-cased item and data the original. A match can therefore come only from
        // item data: for items {"a","b"} and value "B", the text "B" sits at index 1, but no data
        // equals "B", so the fallback picks 0.
        QComboBox combo;
        for (const QString &item : items)
            combo.addItem(item.toUpper(), item);
        // Starting on the last entry proves the function moved the selection. For an empty combo
        // count() - 1 is -1, which is also the expected result.
        combo.setCurrentIndex(combo.count() - 1);
        SettingsTab::setCurrentItemByDataOrFirstEntry(&combo, value);
        QCOMPARE(combo.currentIndex(), selected);
    }

    // Each range is probed one past either end: port 1 to 65535, MTU 512 to 48000, plus an empty
    // port.
    void validators_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("port 0") << "proxyPort"
                                << "0" << false;
        QTest::newRow("port 1") << "proxyPort"
                                << "1" << true;
        QTest::newRow("port 65535") << "proxyPort"
                                    << "65535" << true;
        QTest::newRow("port 65536") << "proxyPort"
                                    << "65536" << false;
        QTest::newRow("port empty") << "proxyPort"
                                    << "" << false;
        QTest::newRow("MTU 511") << "mtuLineEdit"
                                 << "511" << false;
        QTest::newRow("MTU 512") << "mtuLineEdit"
                                 << "512" << true;
        QTest::newRow("MTU 1400") << "mtuLineEdit"
                                  << "1400" << true;
        QTest::newRow("MTU 48000") << "mtuLineEdit"
                                   << "48000" << true;
        QTest::newRow("MTU 48001") << "mtuLineEdit"
                                   << "48001" << false;
    }

    void validators()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, acceptable);
        const auto dialog = m_world->open();
        // qPrintable yields a pointer valid only until the end of this full expression, which
        // covers the control lookup.
        QLineEdit *edit = control<QLineEdit>(*dialog, qPrintable(field));
        edit->setText(text);
        // hasAcceptableInput reports the line edit's validator verdict on the text just set.
        QCOMPARE(edit->hasAcceptableInput(), acceptable);
    }

    // Each row edits the store after a first save, spanning flags, enums, proxy modes, every MTU
    // preset, log options, DNS actions, dedicated IPs, kill-switch interfaces, the tab index and
    // credentials.
    void saveUntouchedChangesNothing_data()
    {
        QTest::addColumn<StoreChange>("change");
        // Adds one row named name whose only cell is the store edit.
        const auto row = [](const char *name, const StoreChange &change) { QTest::newRow(name) << change; };
        row("as saved before", [](Settings &) {});
        row("every flag flipped", flipEveryFlag);
        row("interface kill switch question: Yes", [](Settings &s) { s.setIksEnableOnConnect(Settings::ENABLE); });
        row("interface kill switch question: No", [](Settings &s) { s.setIksEnableOnConnect(Settings::NOOP); });
        row("interface kill switch question: Ask", [](Settings &s) { s.setIksEnableOnConnect(Settings::ASK); });
        row("TLS 1.0", [](Settings &s) { s.setTlsMinimumVersion(Settings::TLS_1_0); });
        row("TLS 1.2", [](Settings &s) { s.setTlsMinimumVersion(Settings::TLS_1_2); });
        row("direct", [](Settings &s) { s.setProxySettings(Settings::DIRECT); });
        row("stealth through the second proxy", [](Settings &s) {
            s.setProxySettings(Settings::STEALTH);
            s.setStealthProxyId(QStringLiteral("se-Stockholm"));
        });
        row("custom HTTP", [](Settings &s) {
            s.setProxySettings(Settings::CUSTOM);
            s.setProxyProtocol(Settings::HTTP);
            s.setProxyAddress(QStringLiteral("198.51.100.1"));
            s.setProxyPort(QStringLiteral("8888"));
        });
        row("custom SOCKS5", [](Settings &s) {
            s.setProxySettings(Settings::CUSTOM);
            s.setProxyProtocol(Settings::SOCKS5);
            s.setProxyAddress(QStringLiteral("203.0.113.9"));
            s.setProxyPort(QStringLiteral("1080"));
        });
        // The stored custom address "203.0.113." and port "0" would fail the form's checks.
        // Because stealth is the chosen mode, Save must still write them back unchanged.
        row("stealth with custom fields stored", [](Settings &s) {
            s.setProxySettings(Settings::STEALTH);
            s.setStealthProxyId(QStringLiteral("nl-Amsterdam"));
            s.setProxyProtocol(Settings::SOCKS5);
            s.setProxyAddress(QStringLiteral("203.0.113."));
            s.setProxyPort(QStringLiteral("0"));
        });
        // Adds one row per preset MTU preference, named by its display name. The custom preference
        // is skipped here and gets its own row with a value.
        for (MtuPreference *mtu : MtuPreference::ALLMTUPREFERENCES()) {
            if (!mtu->isCustomMtu())
                row(qPrintable(QStringLiteral("MTU ") + mtu->displayName()),
                    [mtu](Settings &s) { s.setMtuPreference(mtu); });
        }
        row("custom MTU 1400", [](Settings &s) {
            // The value 1400 goes onto the shared custom preference object before that object is
            // stored.
            MtuPreference::CUSTOM_MTUPREFERENCE()->setMtuIfCustom(1400);
            s.setMtuPreference(MtuPreference::CUSTOM_MTUPREFERENCE());
        });
        row("log to nowhere", [](Settings &s) { s.setLogHandlerOption(LogHandlerOption::NullHandler()); });
        row("log to a file, no warning", [](Settings &s) {
            s.setLogHandlerOption(LogHandlerOption::FileHandler());
            s.setShowLogToFileWarning(false);
        });
        row("log to standard error", [](Settings &s) { s.setLogHandlerOption(LogHandlerOption::StdErrHandler()); });
        row("recovery: auto recover", [](Settings &s) {
            s.setRecoverDNSStackOnStart(DnsRecoveryPreference::getDnsRecoveryPreferenceAutoRecover());
        });
        row("recovery: ask on start", [](Settings &s) {
            s.setRecoverDNSStackOnStart(DnsRecoveryPreference::getDnsRecoveryPreferenceAskOnStart());
        });
        row("recovery: forget",
            [](Settings &s) { s.setRecoverDNSStackOnStart(DnsRecoveryPreference::getDnsRecoveryPreferenceForget()); });
        // The tray rows rely on the absence of a system tray, which the test itself checks before
        // saving.
        row("tray icon on, no tray", [](Settings &s) { s.setTrayIconEnabled(true); });
        row("tray icon off, no tray", [](Settings &s) { s.setTrayIconEnabled(false); });
        // These keys belong to boxes the dialog keeps hidden; once set, a save must leave them
        // exactly as written.
        row("block outside DNS off", [](Settings &s) { s.setBlockOutsideDns(false); });
        row("block outside DNS on", [](Settings &s) { s.setBlockOutsideDns(true); });
        row("TUN/TAP check off", [](Settings &s) { s.setCheckTunTapOnConnect(false); });
        row("TUN/TAP check on", [](Settings &s) { s.setCheckTunTapOnConnect(true); });
        row("scripts and kill list", [](Settings &s) {
            s.setExecuteExternalScripts(true);
            s.setPathToBeforeConnectScript(QStringLiteral("/opt/before.sh"));
            // Leading and trailing spaces and an inner space must survive the save, so the path
            // must not be trimmed.
            s.setPathToAfterConnectScript(QStringLiteral(" /opt/after connect.sh "));
            s.setPathToAfterDisconnectScript(QStringLiteral("/opt/down.sh"));
            // The kill list mixes case; the save must keep its entries and their order.
            s.setProcessKillList({QStringLiteral("Mail"), QStringLiteral("firefox"), QStringLiteral("thunderbird")});
        });
        row("dedicated IP servers", [](Settings &s) {
            const QString config = s.configDir().path();
            s.setServerSitesWithDedicatedIp(
                // In the order the list shows them (by their text).
                {dedicatedSite(QStringLiteral("nl"), QStringLiteral("home"), QStringLiteral("203.0.113.6"), config),
                 dedicatedSite(QStringLiteral("de"), QStringLiteral("office"), QStringLiteral("203.0.113.5"), config)});
            // The default site is named by the second site's country and address joined by a dash.
            s.setDefaultServerSite(QStringLiteral("de-203.0.113.5"));
        });
        row("custom name servers for every stage", [](Settings &s) {
            DnsList list({OFFICE});
            s.setCustomDNS(list);
            s.setDnsPreferenceActionOnStart(DnsPreferenceAction::getDnsPreferenceActionCustom(OFFICE));
            s.setDnsPreferenceActionBeforeConnect(DnsPreferenceAction::getDnsPreferenceActionCustom(OFFICE));
            s.setDnsPreferenceActionAfterConnect(DnsPreferenceAction::getDnsPreferenceActionCustom(OFFICE));
        });
        row("custom entries named like built-in actions", [](Settings &s) {
            // Custom entries named like the built-in choices must still be saved as custom actions
            // of those entries.
            const DnsListEntry none(QStringLiteral("None"), QHostAddress(QStringLiteral("10.0.0.3")), QHostAddress(),
                                    true);
            const DnsListEntry vpn(QStringLiteral("VPN DNS"), QHostAddress(QStringLiteral("10.0.0.4")), QHostAddress(),
                                   true);
            s.setCustomDNS(DnsList({none, vpn}));
            s.setDnsPreferenceActionOnStart(DnsPreferenceAction::getDnsPreferenceActionCustom(none));
            s.setDnsPreferenceActionAfterConnect(DnsPreferenceAction::getDnsPreferenceActionCustom(vpn));
        });
        row("pushed name servers after connecting", [](Settings &s) {
            s.setDnsPreferenceActionAfterConnect(DnsPreferenceAction::getDnsPreferenceActionPushed());
        });
        row("ad blocking name servers after connecting", [](Settings &s) {
            s.setDnsPreferenceActionAfterConnect(DnsPreferenceAction::getDnsPreferenceActionAdBlocking());
        });
        // Marks two interfaces, one of which, "Gone", is not among the interfaces the world
        // reports; see killSwitchServices.
        row("kill-switch services, one gone", [](Settings &s) {
            s.setInternetKillSwitchInterface(NetworkInterface(QStringLiteral("Wi-Fi")));
            s.setInternetKillSwitchInterface(NetworkInterface(QStringLiteral("Gone")));
        });
        // Stores tab index 5, which the dialog must reopen on and write back unchanged.
        row("Servers tab shown", [](Settings &s) { s.setSettingsDialogCurrentTabIndex(5); });
        // Stored credentials must not be touched by a plain Save.
        row("remembered credentials",
            [](Settings &s) { s.rememberCredentials(QStringLiteral("alice"), QStringLiteral("s3cret")); });
    }

    // The highest-value property of the dialog: opening it and pressing Save
    // leaves the whole settings file as it was.
    void saveUntouchedChangesNothing()
    {
        // The row's edit runs only after the first openAndSave, so the store already holds every
        // key the dialog writes.
        QFETCH(StoreChange, change);
        // If a system tray were available the tray rows would be exercised differently, so the
        // test fails here instead.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        // Every key the dialog writes is stored once, then the row's values.
        m_world->openAndSave();
        {
            // The Settings object lives only in this block, so its lifetime ends before the store
            // is read back.
            Settings settings;
            change(settings);
        }
        // Both the key/value map and the raw file bytes are captured: the map gives a readable
        // list of differences, and the byte comparison also catches any change the string map
        // leaves out.
        const QMap<QString, QString> before = SettingsDialogWorld::storedValues();
        const QByteArray file = SettingsDialogWorld::storeFile();
        m_world->openAndSave();
        const QMap<QString, QString> after = SettingsDialogWorld::storedValues();
        // differences is built only for the failure message.
        QVERIFY2(after == before, qPrintable(SettingsDialogWorld::differences(before, after)));
        QCOMPARE(SettingsDialogWorld::storeFile(), file);
    }

    // The two hidden boxes that nothing else uses are neither read nor written.
    void hiddenBoxesStayOutOfTheStore()
    {
        // Saving from an empty store writes the web-RTC key even though its box is hidden, but
        // writes neither of the other two hidden keys.
        m_world->openAndSave();
        const QMap<QString, QString> stored = SettingsDialogWorld::storedValues();
        QVERIFY(stored.contains(QStringLiteral("preferences/prevent-web-rtc-leak")));
        QVERIFY(!stored.contains(QStringLiteral("preferences/block-outside-dns")));
        QVERIFY(!stored.contains(QStringLiteral("preferences/check-tuntap-on-connect")));
    }

    // A dedicated-IP site without an address is neither shown nor kept.
    void dropsDedicatedIpWithoutAddress()
    {
        // Dedicated sites are built against the world's config directory.
        const QString config = m_world->configDir.path();
        Settings().setServerSitesWithDedicatedIp(
            {dedicatedSite(QStringLiteral("de"), QStringLiteral("office"), QStringLiteral("203.0.113.5"), config)});
        {
            // QSettings arrays store entries as "1/...", "2/..." plus a "size" key. Writing entry
            // 2 with an empty ip-address and a country, and raising size to 2, adds a site that
            // has no address.
            QSettings store;
            store.beginGroup(QStringLiteral("server-sites/dedicated-ip"));
            store.setValue(QStringLiteral("2/ip-address"), QString());
            store.setValue(QStringLiteral("2/country-code"), QStringLiteral("nl"));
            store.setValue(QStringLiteral("size"), 2);
        }
        const auto dialog = m_world->open();
        // Only the site that has an address is listed.
        QCOMPARE(control<QListWidget>(*dialog, "serverSitesDedicatedIpList")->count(), 1);
        SettingsDialogWorld::press(*dialog, QDialogButtonBox::Save);
        // After Save the store keeps only that site, with its address intact.
        const QList<HalvorixServerSite> stored = Settings().serverSitesWithDedicatedIp();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().getDedicatedIp(), QHostAddress(QStringLiteral("203.0.113.5")));
    }

    // Changes made in every tab are dropped; only the tab shown is kept.
    void cancelWritesOnlyTheTabIndex()
    {
        // The first save fills the store so the before snapshot holds every key. Clearing os.calls
        // leaves only calls made by the cancelled session.
        m_world->openAndSave();
        m_world->os.calls.clear();
        const QMap<QString, QString> before = SettingsDialogWorld::storedValues();
        const auto dialog = m_world->open();
        // Flips every check box, hidden ones included.
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
            box->setChecked(!box->isChecked());
        control<QRadioButton>(*dialog, "proxySettingsStealth")->setChecked(true);
        // These combo, radio and text changes give Cancel something in several tabs to discard.
        control<QComboBox>(*dialog, "afterConnectDnsComboBox")->setCurrentIndex(2);
        control<QComboBox>(*dialog, "mtuComboBox")->setCurrentIndex(1);
        control<QLineEdit>(*dialog, "pathToBeforeConnectScript")->setText(QStringLiteral("/tmp/x.sh"));
        // Tab 4 is the one value Cancel must keep.
        control<QTabWidget>(*dialog, "tabWidget")->setCurrentIndex(4);
        SettingsDialogWorld::press(*dialog, QDialogButtonBox::Cancel);
        // Cancel ends the dialog as Rejected.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        // The expected store is the old one with only the tab index replaced by "4".
        QMap<QString, QString> expected = before;
        expected.insert(QStringLiteral("preferences/settings-dialog-current-tab-index"), QStringLiteral("4"));
        const QMap<QString, QString> after = SettingsDialogWorld::storedValues();
        QVERIFY2(after == expected, qPrintable(SettingsDialogWorld::differences(expected, after)));
        // Although the autostart box was flipped, Cancel must not add or remove a login item.
        QVERIFY(m_world->os.callsOf(QStringLiteral("addLoginItem")).isEmpty());
        QVERIFY(m_world->os.callsOf(QStringLiteral("removeLoginItem")).isEmpty());

        // Reopened, it shows the old values on the tab that was open.
        const auto again = m_world->open();
        QCOMPARE(control<QTabWidget>(*again, "tabWidget")->currentIndex(), 4);
        // Direct is checked again because that is the mode the store still holds.
        QVERIFY(control<QRadioButton>(*again, "proxySettingsDirect")->isChecked());
    }

    // The answer strings "no", "close" and "yes" select the No button, closing the box, and the
    // Yes button.
    void restoreDefaults_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("No keeps everything") << "no" << false;
        QTest::newRow("closed box keeps everything") << "close" << false;
        QTest::newRow("Yes clears all but the recovery records") << "yes" << true;
    }

    // Restore Defaults asks first; the records a crash recovery needs survive.
    void restoreDefaults()
    {
        QFETCH(QString, answer);
        QFETCH(bool, cleared);
        {
            // Seeds ordinary preferences that Restore Defaults should clear, next to the DNS stack
            // names and disabled kill-switch interfaces that must survive.
            Settings settings;
            settings.setAutoConnectOnStartup(true);
            settings.setProxySettings(Settings::CUSTOM);
            settings.setProxyAddress(QStringLiteral("198.51.100.1"));
            settings.setProxyPort(QStringLiteral("8888"));
            settings.setDnsStackNames({QStringLiteral("afterConnect")});
            settings.setInternetKillSwitchDisabledInterfaces({QStringLiteral("Wi-Fi")});
        }
        // A saved adapter state written straight to QSettings, outside the Settings interface.
        QSettings().setValue(QStringLiteral("saved-network-adapter-state/Wi-Fi/dns"), QStringLiteral("10.0.0.1"));
        const QMap<QString, QString> before = SettingsDialogWorld::storedValues();
        const auto dialog = m_world->open();
        // The answer is queued before the click so the box raised by Restore Defaults consumes it.
        m_world->boxes->answerWith({answer});
        SettingsDialogWorld::button(*dialog, QDialogButtonBox::RestoreDefaults)->click();
        // Exactly one question is asked, offering Yes and No.
        QCOMPARE(m_world->boxes->shown.size(), 1);
        QCOMPARE(m_world->boxes->shown.first().buttons, QMessageBox::Yes | QMessageBox::No);
        // Restore Defaults does not close the dialog with acceptance in any row.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));

        const QMap<QString, QString> after = SettingsDialogWorld::storedValues();
        // When the user declines, neither the store nor the form changes.
        if (!cleared) {
            QVERIFY2(after == before, qPrintable(SettingsDialogWorld::differences(before, after)));
            QVERIFY(control<QCheckBox>(*dialog, "autoConnect")->isChecked());
            return;
        }
        // Each recovery key, and the config directory entry, keeps its old value after the clear.
        for (const char *kept : {"dns/current-dns-stack", "preferences/internet-kill-switch-disabled-interfaces",
                                 "saved-network-adapter-state/Wi-Fi/dns", "config/configDir"})
            QCOMPARE(after.value(QLatin1String(kept)), before.value(QLatin1String(kept)));
        // The proxy key is removed outright rather than rewritten with a default.
        QVERIFY(!after.contains(QStringLiteral("preferences/proxy-settings")));
        // The form shows the defaults at once, and a Cancel does not bring the old values back.
        QVERIFY(!control<QCheckBox>(*dialog, "autoConnect")->isChecked());
        QVERIFY(control<QRadioButton>(*dialog, "proxySettingsDirect")->isChecked());
        // Cancel after a clear leaves the defaults in the store: auto-connect off and the proxy
        // Direct.
        SettingsDialogWorld::press(*dialog, QDialogButtonBox::Cancel);
        QVERIFY(!Settings().autoConnectOnStartup());
        QCOMPARE(Settings().getProxySettings(), Settings::DIRECT);
    }

    // Only autostart combined with askOnStart asks. Yes turns the stored choice into autoRecover,
    // while No and closing the box keep askOnStart.
    void autostartRecoveryQuestion_data()
    {
        QTest::addColumn<bool>("autostart");
        QTest::addColumn<int>("recovery");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("stored");
        // Enum values are passed as int columns and cast back when used.
        const int autoRecover = DnsRecoveryPreference::autoRecover;
        const int ask = DnsRecoveryPreference::askOnStart;
        const int forget = DnsRecoveryPreference::forget;
        QTest::newRow("autostart, ask, Yes") << true << ask << "yes" << 1 << autoRecover;
        QTest::newRow("autostart, ask, No") << true << ask << "no" << 1 << ask;
        QTest::newRow("autostart, ask, closed") << true << ask << "close" << 1 << ask;
        QTest::newRow("autostart, forget") << true << forget << "yes" << 0 << forget;
        QTest::newRow("autostart, auto recover") << true << autoRecover << "no" << 0 << autoRecover;
        QTest::newRow("no autostart, ask") << false << ask << "yes" << 0 << ask;
        QTest::newRow("no autostart, forget") << false << forget << "yes" << 0 << forget;
    }

    // Auto start with a recovery that waits for the user is questioned on Save.
    void autostartRecoveryQuestion()
    {
        QFETCH(bool, autostart);
        QFETCH(int, recovery);
        QFETCH(QString, answer);
        QFETCH(int, questions);
        QFETCH(int, stored);
        // The int column is cast back to RecoverDNSSettings to build the stored preference.
        Settings().setRecoverDNSStackOnStart(
            DnsRecoveryPreference(DnsRecoveryPreference::RecoverDNSSettings(recovery)));
        // os.loginItem is what the autostart box loads from in this test.
        m_world->os.loginItem = autostart;
        const auto dialog = m_world->open();
        m_world->boxes->answerWith({answer});
        SettingsDialogWorld::press(*dialog, QDialogButtonBox::Save);
        // Without autostart, or with a recovery that does not wait for the user, no box appears.
        QCOMPARE(m_world->boxes->shown.size(), questions);
        if (questions) {
            QCOMPARE(m_world->boxes->shown.first().informativeText,
                     QStringLiteral("Do you want to set it as \"Auto recover\"?"));
            QCOMPARE(m_world->boxes->shown.first().icon, QMessageBox::Question);
        }
        QCOMPARE(int(Settings().recoverDNSStackOnStart().getRecoverDnsSettingsPreference()), stored);
        // Every Save makes exactly one login-item call, matching the autostart state, whatever the
        // answer was.
        QCOMPARE(
            m_world->os.callsOf(autostart ? QStringLiteral("addLoginItem") : QStringLiteral("removeLoginItem")).size(),
            1);
    }

    // picked means the option is chosen in the combo during this session; otherwise it is stored
    // before open and left alone.
    void logFileQuestion_data()
    {
        QTest::addColumn<bool>("picked");
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("storedOption");
        QTest::addColumn<bool>("storedWarning");
        QTest::newRow("File, warning off: no question") << true << "File" << false << "no" << 0 << "File" << false;
        // "tick" answers also tick the box's don't-ask check box. With No the tick is not stored
        // and the warning stays on; with Yes it turns the warning off.
        QTest::newRow("File, No") << true << "File" << true << "no" << 1 << "None" << true;
        QTest::newRow("File, ticked No") << true << "File" << true << "tick no" << 1 << "None" << true;
        QTest::newRow("File, Yes") << true << "File" << true << "yes" << 1 << "File" << true;
        QTest::newRow("File, ticked Yes") << true << "File" << true << "tick yes" << 1 << "File" << false;
        // A closed box answers with its escape button, No.
        QTest::newRow("File, closed") << true << "File" << true << "close" << 1 << "None" << true;
        QTest::newRow("None: no question") << true << "None" << true << "no" << 0 << "None" << true;
        // File already stored: the question was asked when it was chosen, and
        // a later save of other settings neither asks again nor drops it.
        QTest::newRow("stored File, left alone") << false << "File" << true << "no" << 0 << "File" << true;
    }

    // Logging to a file is confirmed on the Save that chooses it, unless the
    // user turned that off.
    void logFileQuestion()
    {
        QFETCH(bool, picked);
        QFETCH(QString, option);
        QFETCH(bool, warning);
        QFETCH(QString, answer);
        QFETCH(int, questions);
        QFETCH(QString, storedOption);
        QFETCH(bool, storedWarning);
        // The warning flag is stored first, so the dialog loads it along with the option.
        Settings().setShowLogToFileWarning(warning);
        // Only rows not picked store the option before opening.
        if (!picked)
            Settings().setLogHandlerOption(LogHandlerOption::fromString(option));
        const auto dialog = m_world->open();
        // The option says what it does: a question when the log is set to a file.
        QCOMPARE(control<QCheckBox>(*dialog, "logToFileWarningActive")->text(),
                 QStringLiteral("Ask for confirmation when the log is set to be saved to a file"));
        QComboBox *combo = control<QComboBox>(*dialog, "logOptionComboBox");
        if (picked) {
            // setCurrentText does not emit activated, which a combo box raises only for user
            // choices, so the test emits it to stand for one.
            combo->setCurrentText(option);
            emit combo->activated(combo->currentIndex());
        }
        // The combo shows the option both when picked and when loaded from the store.
        QCOMPARE(combo->currentText(), option);
        m_world->boxes->answerWith({answer});
        SettingsDialogWorld::press(*dialog, QDialogButtonBox::Save);
        QCOMPARE(m_world->boxes->shown.size(), questions);
        if (questions) {
            QCOMPARE(m_world->boxes->shown.first().text,
                     QStringLiteral("Saving log to file is intended only for Debugging purpose.\nThe log file could "
                                    "contain information about VPN connections."));
            QCOMPARE(m_world->boxes->shown.first().informativeText,
                     QStringLiteral("Are you sure you want to save the log in a file?"));
            // The check box offered on the question carries this text.
            QCOMPARE(m_world->boxes->checkBoxTexts.first(),
                     QStringLiteral("Don't ask again when the log is set to a file"));
        }
        // The option and warning flag stored after Save are checked against the row's expected
        // values.
        QCOMPARE(Settings().getLogHandlerOption().toString(), storedOption);
        QCOMPARE(Settings().getShowLogToFileWarning(), storedWarning);
    }

    // A stored option the combo box cannot show stays until the user picks one.
    void standardErrorLogKeptUntilChosen()
    {
        // The standard error option has no combo entry, so the combo shows None while the store
        // holds StdErr. A Save without a choice keeps StdErr.
        Settings().setLogHandlerOption(LogHandlerOption::StdErrHandler());
        auto dialog = m_world->open();
        QComboBox *combo = control<QComboBox>(*dialog, "logOptionComboBox");
        QCOMPARE(combo->currentText(), QStringLiteral("None"));
        SettingsDialogWorld::press(*dialog, QDialogButtonBox::Save);
        QCOMPARE(Settings().getLogHandlerOption(), LogHandlerOption::StdErrHandler());

        dialog = m_world->open();
        combo = control<QComboBox>(*dialog, "logOptionComboBox");
        // Emitting activated on the shown entry counts as choosing None, so the next Save stores
        // NullHandler.
        emit combo->activated(combo->currentIndex());
        SettingsDialogWorld::press(*dialog, QDialogButtonBox::Save);
        QCOMPARE(Settings().getLogHandlerOption(), LogHandlerOption::NullHandler());
    }

    // With the global black-hole routes up, two boxes are locked and keep their values.
    void lockedWhileGlobalRouteActive()
    {
        {
            Settings settings;
            settings.setPreventIPv6Leak(true);
            settings.setSeamlessReconnect(false);
        }
        // The flag is set before open so the dialog locks the boxes while building the form.
        m_world->globalRouteAlreadyActive = true;
        const auto dialog = m_world->open();
        QCheckBox *ipv6 = control<QCheckBox>(*dialog, "preventIPv6Leak");
        QCheckBox *seamless = control<QCheckBox>(*dialog, "seamlessReconnect");
        QVERIFY(!ipv6->isEnabled());
        QVERIFY(!seamless->isEnabled());
        // Each locked box explains its state in its own label.
        QCOMPARE(
            ipv6->text(),
            QStringLiteral("Prevent IPv6 leak (cannot be changed if \"Block internet when not connected\" is active)"));
        QCOMPARE(seamless->text(), QStringLiteral("Seamless reconnect (cannot be changed if \"Block internet when not "
                                                  "connected\" is active)"));
        SettingsDialogWorld::press(*dialog, QDialogButtonBox::Save);
        // Save writes back the stored values unchanged: IPv6 protection on and seamless reconnect
        // off.
        QVERIFY(Settings().preventIPv6Leak());
        QVERIFY(!Settings().seamlessReconnect());
    }

    // Services the dialog changes are written; services the system no longer
    // lists keep their flags.
    void killSwitchServices()
    {
        {
            // The kill switch is on, with Wi-Fi and Gone both marked.
            Settings settings;
            settings.setInternetKillSwitch(true);
            settings.setInternetKillSwitchInterface(NetworkInterface(QStringLiteral("Wi-Fi")));
            settings.setInternetKillSwitchInterface(NetworkInterface(QStringLiteral("Gone")));
        }
        const auto dialog = m_world->open();
        // A queued callback answers the interface chooser: it inverts every item's check state and
        // presses OK. The expectations below imply that Wi-Fi and Ethernet are listed, with only
        // Wi-Fi checked.
        m_world->boxes->answers << [](QDialog &chooser) {
            QListWidget *list = chooser.findChild<QListWidget *>(QStringLiteral("internetKillSwitchInterfaces"));
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setCheckState(list->item(i)->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            chooser.findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        };
        control<QPushButton>(*dialog, "internetKillSwitchShowDialogButton")->click();
        // The chooser is recorded among the shown boxes, once.
        QCOMPARE(m_world->boxes->shown.size(), 1);
        SettingsDialogWorld::press(*dialog, QDialogButtonBox::Save);
        Settings settings;
        QVERIFY(!settings.isInternetKillSwitchInterface(NetworkInterface(QStringLiteral("Wi-Fi"))));
        QVERIFY(settings.isInternetKillSwitchInterface(NetworkInterface(QStringLiteral("Ethernet"))));
        // Gone is not offered in the chooser, so its stored mark survives.
        QVERIFY(settings.isInternetKillSwitchInterface(NetworkInterface(QStringLiteral("Gone"))));
    }

    // Each step names an action and an optional answer after a space; reports is the signal count
    // expected after the last step.
    void settingsSaved_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("reports");
        QTest::newRow("Save") << QStringList {"save"} << 1;
        QTest::newRow("Cancel") << QStringList {"cancel"} << 0;
        QTest::newRow("Escape") << QStringList {"escape"} << 0;
        QTest::newRow("defaults restored, Cancel") << QStringList {"restore yes", "cancel"} << 1;
        QTest::newRow("defaults restored, Escape") << QStringList {"restore yes", "escape"} << 1;
        QTest::newRow("defaults restored, Save") << QStringList {"restore yes", "save"} << 1;
        QTest::newRow("defaults kept, Cancel") << QStringList {"restore no", "cancel"} << 0;
        QTest::newRow("credentials forgotten, Cancel") << QStringList {"forget ok", "cancel"} << 1;
        QTest::newRow("credentials kept, Cancel") << QStringList {"forget cancel", "cancel"} << 0;
    }

    // The dialog reports once, at its end, when the stored preferences
    // changed: by Save, or by an action that wrote them at once.
    void settingsSaved()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, reports);
        // Stored credentials give the forget button something to clear.
        Settings().rememberCredentials(QStringLiteral("alice"), QStringLiteral("s3cret"));
        const auto dialog = m_world->open();
        // The spy counts settingsSaved emissions over the whole session.
        QSignalSpy saved(dialog.get(), &SettingsDialog::settingsSaved);
        for (const QString &step : qAsConst(steps)) {
            // section(' ', 1) takes the text after the first space: "restore yes" gives "yes", and
            // "save" gives an empty string, so nothing is queued.
            const QString answer = step.section(QLatin1Char(' '), 1);
            if (!answer.isEmpty())
                m_world->boxes->answerWith({answer});
            if (step.startsWith(QLatin1String("restore")))
                SettingsDialogWorld::button(*dialog, QDialogButtonBox::RestoreDefaults)->click();
            else if (step.startsWith(QLatin1String("forget")))
                control<QPushButton>(*dialog, "forgetCredentials")->click();
            else if (step == QLatin1String("escape"))
                QTest::keyClick(dialog.get(), Qt::Key_Escape);
            else
                SettingsDialogWorld::press(*dialog, step == QLatin1String("save") ? QDialogButtonBox::Save
                                                                                  : QDialogButtonBox::Cancel);
            // The count must stay 0 until the last step, then equal reports. For "restore yes",
            // "cancel" the signal is held after the restore and arrives once at Cancel.
            QCOMPARE(saved.size(), step == steps.last() ? reports : 0);
        }
    }

    // Rows vary the mode with address and port. Only custom mode checks the fields, so direct and
    // stealth stay allowed with bad values.
    void saveAllowed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("custom, complete") << "proxySettingsCustom"
                                          << "198.51.100.1"
                                          << "8888" << true;
        QTest::newRow("custom, incomplete address") << "proxySettingsCustom"
                                                    << "198.51.100."
                                                    << "8888" << false;
        QTest::newRow("custom, empty address") << "proxySettingsCustom"
                                               << ""
                                               << "8888" << false;
        QTest::newRow("custom, group above 255") << "proxySettingsCustom"
                                                 << "198.51.100.300"
                                                 << "8888" << false;
        QTest::newRow("custom, empty port") << "proxySettingsCustom"
                                            << "198.51.100.1"
                                            << "" << false;
        QTest::newRow("custom, port 0") << "proxySettingsCustom"
                                        << "198.51.100.1"
                                        << "0" << false;
        QTest::newRow("custom, port 70000") << "proxySettingsCustom"
                                            << "198.51.100.1"
                                            << "70000" << false;
        QTest::newRow("direct, bad custom fields") << "proxySettingsDirect"
                                                   << "198.51.100."
                                                   << "0" << true;
        QTest::newRow("stealth, bad custom fields") << "proxySettingsStealth"
                                                    << ""
                                                    << "" << true;
    }

    // Save is offered only when a chosen custom proxy can be used.
    void saveAllowed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(bool, allowed);
        {
            // Address and port go into the store before open so the form loads them; the proxy
            // mode is left as it is.
            Settings settings;
            settings.setProxyAddress(address);
            settings.setProxyPort(port);
        }
        const auto dialog = m_world->open();
        // Checking the radio button must re-evaluate whether Save is enabled.
        control<QRadioButton>(*dialog, qPrintable(kind))->setChecked(true);
        QCOMPARE(SettingsDialogWorld::button(*dialog, QDialogButtonBox::Save)->isEnabled(), allowed);
        // Whatever the start, fixing the fields allows the save again.
        control<QLineEdit>(*dialog, "proxyAddress")->setText(QStringLiteral("198.51.100.1"));
        // Setting a valid address and port re-enables Save from any starting row.
        control<QLineEdit>(*dialog, "proxyPort")->setText(QStringLiteral("8888"));
        QVERIFY(SettingsDialogWorld::button(*dialog, QDialogButtonBox::Save)->isEnabled());
    }
};

// QTEST_MAIN supplies main, which creates the application object and runs this test object; the
// moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
