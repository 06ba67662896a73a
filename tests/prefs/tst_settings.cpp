/*
 * Qt Test cases for Settings, the preferences store. Before every case PrefsTestStore::wipe
 * empties the store, so each case starts from defaults. A case drives Settings through its
 * accessors, then checks what landed in the backing file, read through a plain QSettings or a
 * second Settings instance. A table of Accessor pairs lets one data-driven case check the default,
 * the stored text and the round trip of many preferences the same way. Other cases cover the
 * derived rules (tray, kill switch, scripts), keys kept outside the "preferences" group, what
 * clear() keeps and removes, and the owner-only permissions of the store file and their repair.
 */
#include "../fixtures/FileInode.h"
#include "PrefsTestStore.h"

#include "core/LogHandlerOption.h"
#include "core/NetworkInterface.h"
#include "prefs/DnsRecoveryPreference.h"
#include "prefs/MtuPreference.h"
#include "prefs/Settings.h"
#include "prefs/UserStatistics.h"

#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// One preference as the table test sees it: read through the accessor and
// written through the accessor, both as variants.
struct Accessor
{
    // Reads the preference from the given Settings and wraps it in a QVariant, so rows of
    // different value types can share one table column.
    std::function<QVariant(Settings &)> get;
    // Converts the variant back to the preference's own type and writes it through the setter.
    std::function<void(Settings &, const QVariant &)> set;
};

// For setters taking T by value (bool, int). The getter's result is wrapped with
// QVariant::fromValue, and the setter receives v.value<T>(), so a sample variant of another type
// is converted by QVariant's rules before the write.
template<typename T>
Accessor accessor(T (Settings::*getter)() const, void (Settings::*setter)(T))
{
    return {[getter](Settings &s) { return QVariant::fromValue((s.*getter)()); },
            [setter](Settings &s, const QVariant &v) { (s.*setter)(v.value<T>()); }};
}

// Same pairing for setters taking const T& (QString, QStringList); overload resolution picks this
// version from the setter's parameter type.
template<typename T>
Accessor accessor(T (Settings::*getter)() const, void (Settings::*setter)(const T &))
{
    return {[getter](Settings &s) { return QVariant::fromValue((s.*getter)()); },
            [setter](Settings &s, const QVariant &v) { (s.*setter)(v.value<T>()); }};
}

// The getter's enum is cast to int so rows can compare it with QVariant(int(Settings::X)). The
// setter casts v.toInt() back to E, so any int, including one outside the enum, reaches the setter
// unchanged.
template<typename E>
Accessor enumAccessor(E (Settings::*getter)() const, void (Settings::*setter)(E))
{
    return {[getter](Settings &s) { return QVariant(static_cast<int>((s.*getter)())); },
            [setter](Settings &s, const QVariant &v) { (s.*setter)(static_cast<E>(v.toInt())); }};
}

// Reads a key as stored under the "preferences/" group through a separate QSettings, bypassing the
// Settings conversions. Returns an invalid QVariant when the key is absent, which lets callers
// test for removal.
QVariant rawPreference(const QString &key)
{
    QSettings store;
    return store.value(QStringLiteral("preferences/") + key);
}

// Returns the permission bits of path, for example 0600, masked with 07777 so the file-type bits
// do not take part in comparisons. Returns 0 when stat fails, such as for a missing file, and no
// expected mode in these cases is 0.
mode_t fileMode(const QString &path)
{
    struct stat st
    {};
    // encodeName converts the QString to the local 8-bit encoding that the POSIX call expects.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

} // namespace

// Registers Accessor with the meta-type system; QTest::addColumn<Accessor> and QFETCH need this to
// carry it as row data.
Q_DECLARE_METATYPE(Accessor)

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all cases.
    void initTestCase() { PrefsTestStore::init(); }
    // Runs before every case, so no case sees values written by an earlier one.
    void init() { PrefsTestStore::wipe(); }

    // Each row holds the key, its accessor, the value read before anything is written, the sample
    // written, and the raw value expected in the file afterwards.
    void keyTable_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Accessor>("access");
        QTest::addColumn<QVariant>("defaultValue");
        QTest::addColumn<QVariant>("sample");
        QTest::addColumn<QVariant>("stored");

        // Bool helper: the sample and the stored value are both the negation of the default, so
        // the write always changes what is read. For example, auto-login-on-connect defaults to
        // true, so the row writes false and expects false in the file.
        const auto flag = [](const char *key, bool (Settings::*g)() const, void (Settings::*s)(bool), bool def) {
            QTest::newRow(key) << QString::fromLatin1(key) << accessor(g, s) << QVariant(def) << QVariant(!def)
                               << QVariant(!def);
        };
        flag("auto-connect-on-startup", &Settings::autoConnectOnStartup, &Settings::setAutoConnectOnStartup, false);
        flag("auto-login-on-connect", &Settings::autoLoginOnConnect, &Settings::setAutoLoginOnConnect, true);
        // The ...SetInPreference getters return the stored choice itself; the should... methods
        // tested further down combine it with the tray rules.
        flag("start-minimized", &Settings::isStartMinimizedSetInPreference, &Settings::setStartMinimized, false);
        flag("minimize-on-connect", &Settings::isMinimizeOnConnectSetInPreference, &Settings::setMinimizeOnConnect,
             false);
        flag("minimize-to-tray", &Settings::isMinimizeToTraySetInPreference, &Settings::setMinimizeToTray, false);
        flag("close-to-tray", &Settings::isCloseToTraySetInPreference, &Settings::setCloseToTray, false);
        flag("display-notifications", &Settings::isDisplayNotificationsSetInPreference,
             &Settings::setDisplayNotifications, true);
        flag("remember-window-geometry", &Settings::getRememberWindowGeometry, &Settings::setRememberWindowGeometry,
             false);
        flag("showLogToFileWarning", &Settings::getShowLogToFileWarning, &Settings::setShowLogToFileWarning, true);
        flag("arm-killswitch-after-first-connection", &Settings::armKillswitchAfterFirstConnection,
             &Settings::setArmKillswitchAfterFirstConnection, true);
        flag("stillActiveWarningEnable", &Settings::stillActiveWarningEnable, &Settings::setStillActiveWarningEnable,
             true);
        flag("display-cipher-warning", &Settings::displayCipherWarning, &Settings::setDisplayCipherWarning, true);
        flag("pixel-ratio-toggle", &Settings::getPixelRatioToggle, &Settings::setPixelRatioToggle, false);
        flag("terminate-processes-on-disconnect", &Settings::terminateProcessesOnDisconnect,
             &Settings::setTerminateProcessesOnDisconnect, false);
        flag("execute-external-scripts", &Settings::executeExternalScripts, &Settings::setExecuteExternalScripts,
             false);
        flag("prevent-web-rtc-leak", &Settings::preventWebRtcLeak, &Settings::setPreventWebRtcLeak, false);
        flag("prevent-ipv6-leak", &Settings::preventIPv6Leak, &Settings::setPreventIPv6Leak, true);
        flag("refresh-local-dns-cache", &Settings::getRefreshDNSCache, &Settings::setRefreshDNSCache, true);
        flag("lookup-hostname-before-connecting", &Settings::getLookupHostnameBeforeConnecting,
             &Settings::setLookupHostnameBeforeConnecting, true);
        flag("block-outside-dns", &Settings::blockOutsideDns, &Settings::setBlockOutsideDns, true);
        // The key "manage-routes-in-house" is read and written through seamlessReconnect; this row
        // fixes that pairing of key and accessors.
        flag("manage-routes-in-house", &Settings::seamlessReconnect, &Settings::setSeamlessReconnect, true);
        flag("block-internet-when-not-connected", &Settings::isBlockInternetWhenNotConnectedSetInPreference,
             &Settings::setBlockInternetWhenNotConnected, false);
        flag("internet-kill-switch", &Settings::internetKillSwitch, &Settings::setInternetKillSwitch, false);
        flag("remove-internet-kill-switch-on-close", &Settings::isRemoveInternetKillSwitchOnCloseSetInPreference,
             &Settings::setRemoveInternetKillSwitchOnClose, false);
        flag("check-tuntap-on-connect", &Settings::getCheckTunTapOnConnect, &Settings::setCheckTunTapOnConnect, true);
        flag("hide-from-dock", &Settings::getHideFromDock, &Settings::setHideFromDock, false);

        // Int preference: it reads 15 when unset, and 42 is written and must appear in the file as
        // given.
        QTest::newRow("external-script-timeout")
            << "external-script-timeout"
            << accessor(&Settings::externalProcessTimeout, &Settings::setExternalProcessTimeout) << QVariant(15)
            << QVariant(42) << QVariant(42);
        QTest::newRow("settings-dialog-current-tab-index")
            << "settings-dialog-current-tab-index"
            << accessor(&Settings::settingsDialogCurrentTabIndex, &Settings::setSettingsDialogCurrentTabIndex)
            << QVariant(0) << QVariant(3) << QVariant(3);

        // Text helper: the default is an empty QString, and the sample path contains a space to
        // show it is stored verbatim.
        const auto text = [](const char *key, QString (Settings::*g)() const, void (Settings::*s)(const QString &)) {
            QTest::newRow(key) << QString::fromLatin1(key) << accessor(g, s) << QVariant(QString())
                               << QVariant(QStringLiteral("/tmp/some path"))
                               << QVariant(QStringLiteral("/tmp/some path"));
        };
        text("path-to-before-connect-script", &Settings::pathToBeforeConnectScript,
             &Settings::setPathToBeforeConnectScript);
        text("path-to-after-connect-script", &Settings::pathToAfterConnectScript,
             &Settings::setPathToAfterConnectScript);
        text("path-to-after-disconnect-script", &Settings::pathToAfterDisconnectScript,
             &Settings::setPathToAfterDisconnectScript);
        text("proxy-stealth-proxy-id", &Settings::getStealthProxyId, &Settings::setStealthProxyId);
        text("proxy-custom-address", &Settings::getProxyAddress, &Settings::setProxyAddress);
        // The proxy port goes through the text helper, so it is stored and read as a QString
        // rather than a number.
        text("proxy-custom-port", &Settings::getProxyPort, &Settings::setProxyPort);

        // List preferences read as an empty list when unset and store the written list unchanged.
        const QStringList names {QStringLiteral("Safari"), QStringLiteral("Mail app")};
        QTest::newRow("processes-to-kill")
            << "processes-to-kill" << accessor(&Settings::processKillList, &Settings::setProcessKillList)
            << QVariant(QStringList()) << QVariant(names) << QVariant(names);
        QTest::newRow("internet-kill-switch-disabled-interfaces")
            << "internet-kill-switch-disabled-interfaces"
            << accessor(&Settings::internetKillSwitchDisabledInterfaces,
                        &Settings::setInternetKillSwitchDisabledInterfaces)
            << QVariant(QStringList()) << QVariant(names) << QVariant(names);

        // For enum rows the stored column is the text the setter writes, not the enum's int.
        // TLS_1_0 is written to the file as "1.0", while the sample stays an int because
        // enumAccessor's getter returns int.
        QTest::newRow("tls-minimum-version")
            << "tls-minimum-version" << enumAccessor(&Settings::getTlsMinimumVersion, &Settings::setTlsMinimumVersion)
            << QVariant(int(Settings::TLS_1_2)) << QVariant(int(Settings::TLS_1_0)) << QVariant(QStringLiteral("1.0"));
        // Two rows share this key so that two different non-default values, ENABLE and NOOP, are
        // each checked for their stored text.
        QTest::newRow("enable-interfaces-on-connect enable")
            << "enable-interfaces-on-connect"
            << enumAccessor(&Settings::iksEnableOnConnect, &Settings::setIksEnableOnConnect)
            << QVariant(int(Settings::ASK)) << QVariant(int(Settings::ENABLE)) << QVariant(QStringLiteral("enable"));
        QTest::newRow("enable-interfaces-on-connect noop")
            << "enable-interfaces-on-connect"
            << enumAccessor(&Settings::iksEnableOnConnect, &Settings::setIksEnableOnConnect)
            << QVariant(int(Settings::ASK)) << QVariant(int(Settings::NOOP)) << QVariant(QStringLiteral("noop"));
        // Stored proxy texts are upper case ("STEALTH", "CUSTOM"); the lower-case form is rejected
        // in the fallback table below.
        QTest::newRow("proxy-settings stealth")
            << "proxy-settings" << enumAccessor(&Settings::getProxySettings, &Settings::setProxySettings)
            << QVariant(int(Settings::DIRECT)) << QVariant(int(Settings::STEALTH))
            << QVariant(QStringLiteral("STEALTH"));
        QTest::newRow("proxy-settings custom")
            << "proxy-settings" << enumAccessor(&Settings::getProxySettings, &Settings::setProxySettings)
            << QVariant(int(Settings::DIRECT)) << QVariant(int(Settings::CUSTOM)) << QVariant(QStringLiteral("CUSTOM"));
        QTest::newRow("proxy-custom-protocol")
            << "proxy-custom-protocol" << enumAccessor(&Settings::getProxyProtocol, &Settings::setProxyProtocol)
            << QVariant(int(Settings::HTTP)) << QVariant(int(Settings::SOCKS5)) << QVariant(QStringLiteral("SOCKS5"));

        // The log option round-trips through toString/fromString, so rows compare its text form.
        // The unset value reads as "None".
        const Accessor logOption {
            [](Settings &s) { return QVariant(s.getLogHandlerOption().toString()); },
            [](Settings &s, const QVariant &v) { s.setLogHandlerOption(LogHandlerOption::fromString(v.toString())); }};
        QTest::newRow("logHandlerOption") << "logHandlerOption" << logOption << QVariant(QStringLiteral("None"))
                                          << QVariant(QStringLiteral("File")) << QVariant(QStringLiteral("File"));
    }

    // Reading the default must not create the key. After the write the group is still
    // "preferences". The inner scope destroys the first instance before the raw read, and a second
    // Settings must read the sample back from the store.
    void keyTable()
    {
        QFETCH(QString, key);
        QFETCH(Accessor, access);
        QFETCH(QVariant, defaultValue);
        QFETCH(QVariant, sample);
        QFETCH(QVariant, stored);

        // Only this row logs while reading an absent key: the log option parser reports the empty
        // stored text. ignoreMessage also makes the case fail if that line is never logged.
        if (key == QLatin1String("logHandlerOption"))
            QTest::ignoreMessage(QtDebugMsg, "Unexpected Log option:  \"\"");
        {
            Settings settings;
            QCOMPARE(access.get(settings), defaultValue);
            // Confirms that the getter returned a default without writing it into the store.
            QVERIFY(!settings.contains(key));
            access.set(settings, sample);
            // Accessors that step out of the group must return to it, or later relative keys would
            // land in the wrong place.
            QCOMPARE(settings.group(), QStringLiteral("preferences"));
        }
        // For example, the "tls-minimum-version" row expects the raw value to be the text "1.0",
        // not an int.
        QCOMPARE(rawPreference(key), stored);
        Settings later;
        QCOMPARE(access.get(later), sample);
    }

    // Rows seed the store with a text, give the int the getter must fall back to, and give the
    // debug line it must log. An empty log line means the text is valid and no line is expected.
    void unexpectedStoredTexts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("storedText");
        QTest::addColumn<Accessor>("access");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("logLine");

        const Accessor tls = enumAccessor(&Settings::getTlsMinimumVersion, &Settings::setTlsMinimumVersion);
        const Accessor iks = enumAccessor(&Settings::iksEnableOnConnect, &Settings::setIksEnableOnConnect);
        const Accessor proxy = enumAccessor(&Settings::getProxySettings, &Settings::setProxySettings);
        const Accessor protocol = enumAccessor(&Settings::getProxyProtocol, &Settings::setProxyProtocol);
        // "1.1" is not a known text, so the getter returns TLS_1_2 and logs the raw text. "1.0" in
        // the next row is known and maps to TLS_1_0.
        QTest::newRow("tls 1.1")
            << "tls-minimum-version"
            << "1.1" << tls << int(Settings::TLS_1_2)
            << "Settings::TlsMinimumVersion Settings::getTlsMinimumVersion() const Unexpected switch value:  \"1.1\"";
        QTest::newRow("tls 1.0") << "tls-minimum-version"
                                 << "1.0" << tls << int(Settings::TLS_1_0) << QString();
        // Matching is case-sensitive: "Enable" falls back to ASK, and the lower-case "stealth"
        // further down falls back to DIRECT.
        QTest::newRow("iks other case")
            << "enable-interfaces-on-connect"
            << "Enable" << iks << int(Settings::ASK)
            << "Settings::IksSettings Settings::iksEnableOnConnect() Unexpected switch value:  \"Enable\"";
        QTest::newRow("proxy SOCKS")
            << "proxy-settings"
            << "SOCKS" << proxy << int(Settings::DIRECT)
            << "Settings::ProxySettings Settings::getProxySettings() const Unexpected switch value:  \"SOCKS\"";
        QTest::newRow("proxy lower case")
            << "proxy-settings"
            << "stealth" << proxy << int(Settings::DIRECT)
            << "Settings::ProxySettings Settings::getProxySettings() const Unexpected switch value:  \"stealth\"";
        QTest::newRow("protocol socks4")
            << "proxy-custom-protocol"
            << "SOCKS4" << protocol << int(Settings::HTTP)
            << "Settings::ProxyProtocol Settings::getProxyProtocol() const Unexpected switch value:  \"SOCKS4\"";
    }

    // Writes the text with setValue on the Settings instance, so it lands in the preferences
    // group, then reads it back through the accessor.
    void unexpectedStoredTexts()
    {
        QFETCH(QString, key);
        QFETCH(QString, storedText);
        QFETCH(Accessor, access);
        QFETCH(int, expected);
        QFETCH(QString, logLine);

        Settings settings;
        settings.setValue(key, storedText);
        // ignoreMessage is armed only for rows that name a line, because an armed message that
        // never arrives fails the case.
        if (!logLine.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, logLine.toUtf8().constData());
        QCOMPARE(access.get(settings).toInt(), expected);
        // The fallback is read-only: the unrecognized text stays in the store unchanged.
        QCOMPARE(settings.value(key).toString(), storedText);
    }

    // Enum setters map values outside the enum to the default's text. Here 7 for ProxySettings
    // writes "DIRECT" and logs, and 9 for ProxyProtocol writes "HTTP" and logs. 5 for
    // TlsMinimumVersion writes "1.2", and no log line is expected for it.
    void outOfRangeEnumsAreWrittenAsDefault()
    {
        Settings settings;
        QTest::ignoreMessage(QtDebugMsg,
                             "void Settings::setProxySettings(Settings::ProxySettings) Unexpected switch value:  7");
        settings.setProxySettings(static_cast<Settings::ProxySettings>(7));
        QCOMPARE(settings.value("proxy-settings").toString(), QStringLiteral("DIRECT"));
        QTest::ignoreMessage(QtDebugMsg,
                             "void Settings::setProxyProtocol(Settings::ProxyProtocol) Unexpected switch value:  9");
        settings.setProxyProtocol(static_cast<Settings::ProxyProtocol>(9));
        QCOMPARE(settings.value("proxy-custom-protocol").toString(), QStringLiteral("HTTP"));
        settings.setTlsMinimumVersion(static_cast<Settings::TlsMinimumVersion>(5));
        QCOMPARE(settings.value("tls-minimum-version").toString(), QStringLiteral("1.2"));
    }

    // Every tray-related choice is set to true. The effective should... values must then equal
    // whether this machine has a system tray, so the case holds with and without one. Once the
    // tray icon is turned off, every effective value checked is false whatever is stored.
    void trayRulesFollowTheSystemTray()
    {
        const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
        Settings settings;
        settings.setStartMinimized(true);
        settings.setMinimizeOnConnect(true);
        settings.setMinimizeToTray(true);
        settings.setCloseToTray(true);
        // Reads true without having been set, so the tray icon preference defaults to on.
        QVERIFY(settings.isTrayIconSetInPreference());
        QCOMPARE(settings.trayIconEnabled(), tray);
        QCOMPARE(settings.shouldStartMinimized(), tray);
        QCOMPARE(settings.shouldMinimizeOnConnect(), tray);
        QCOMPARE(settings.shouldMinimizeToTray(), tray);
        QCOMPARE(settings.shouldCloseToTray(), tray);
        QCOMPARE(settings.shouldDisplayNotifications(), tray);
        settings.setTrayIconEnabled(false);
        QVERIFY(!settings.isTrayIconSetInPreference());
        QVERIFY(!settings.trayIconEnabled());
        QVERIFY(!settings.shouldStartMinimized());
        QVERIFY(!settings.shouldMinimizeToTray());
        QVERIFY(!settings.shouldDisplayNotifications());
    }

    // "first" drives seamless reconnect and the kill switch, and "second" drives the two settings
    // that depend on them. The effective values are true only when both are on.
    void killSwitchRules_data()
    {
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("second");
        QTest::addColumn<bool>("expected");
        QTest::newRow("both") << true << true << true;
        QTest::newRow("first only") << true << false << false;
        QTest::newRow("second only") << false << true << false;
    }

    // Both effective values start false on a fresh store. In the "second only" row, block-internet
    // is stored as true but seamless reconnect is off, so shouldBlockInternetWhenNotConnected
    // still returns false.
    void killSwitchRules()
    {
        QFETCH(bool, first);
        QFETCH(bool, second);
        QFETCH(bool, expected);
        Settings settings;
        QVERIFY(!settings.shouldBlockInternetWhenNotConnected());
        QVERIFY(!settings.shouldRemoveInternetKillSwitchOnClose());
        settings.setSeamlessReconnect(first);
        settings.setBlockInternetWhenNotConnected(second);
        settings.setInternetKillSwitch(first);
        settings.setRemoveInternetKillSwitchOnClose(second);
        QCOMPARE(settings.shouldBlockInternetWhenNotConnected(), expected);
        QCOMPARE(settings.shouldRemoveInternetKillSwitchOnClose(), expected);
    }

    // A whitespace-only path counts like an empty one: with the switch on, neither runs a script.
    void scriptRules_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("execute");
        QTest::addColumn<bool>("expected");
        QTest::newRow("path and switch") << "/usr/local/bin/up.sh" << true << true;
        QTest::newRow("blank path") << "   \t " << true << false;
        QTest::newRow("empty path") << "" << true << false;
        QTest::newRow("switch off") << "/usr/local/bin/up.sh" << false << false;
    }

    // All three script paths get the same value, and each execute...Script needs both the switch
    // on and a non-blank path.
    void scriptRules()
    {
        QFETCH(QString, path);
        QFETCH(bool, execute);
        QFETCH(bool, expected);
        Settings settings;
        settings.setExecuteExternalScripts(execute);
        settings.setPathToBeforeConnectScript(path);
        settings.setPathToAfterConnectScript(path);
        settings.setPathToAfterDisconnectScript(path);
        QCOMPARE(settings.executeBeforeConnectScript(), expected);
        QCOMPARE(settings.executeAfterConnectScript(), expected);
        QCOMPARE(settings.executeAfterDisconnectScript(), expected);
    }

    // The DNS stack names and the DNS recovery choice live at top level under "dns/", not under
    // "preferences/". The group is checked after each setter to show it left the group and
    // re-entered it.
    void topLevelKeysLeaveAndReenterTheGroup()
    {
        Settings settings;
        settings.setDnsStackNames({QStringLiteral("onstart"), QStringLiteral("afterconnect")});
        QCOMPARE(settings.group(), QStringLiteral("preferences"));
        settings.setRecoverDNSStackOnStart(DnsRecoveryPreference::getDnsRecoveryPreferenceAskOnStart());
        QCOMPARE(settings.group(), QStringLiteral("preferences"));

        QSettings raw;
        QCOMPARE(raw.value("dns/current-dns-stack").toStringList(),
                 QStringList({QStringLiteral("onstart"), QStringLiteral("afterconnect")}));
        // The recovery choice is stored as the text "askOnStart" under this top-level key.
        QCOMPARE(raw.value("dns/recover-dns-stack-on-connect").toString(), QStringLiteral("askOnStart"));
        // Confirms the list was not also written inside the preferences group.
        QVERIFY(!raw.contains("preferences/dns/current-dns-stack"));

        // A fresh instance, which starts in the preferences group, still reads the top-level keys.
        Settings later;
        QCOMPARE(later.getDnsStackNames().size(), 2);
        QCOMPARE(later.recoverDNSStackOnStart(), DnsRecoveryPreference::getDnsRecoveryPreferenceAskOnStart());
        QCOMPARE(later.group(), QStringLiteral("preferences"));
    }

    // Each row pairs the full raw key, either top-level or under "preferences/", with the accessor
    // for that record.
    void emptiedRecordLeavesNoKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Accessor>("record");
        QTest::newRow("DNS stack") << "dns/current-dns-stack"
                                   << Accessor {
                                          [](Settings &s) { return QVariant(s.getDnsStackNames()); },
                                          [](Settings &s, const QVariant &v) { s.setDnsStackNames(v.toStringList()); }};
        QTest::newRow("kill-switch services") << "preferences/internet-kill-switch-disabled-interfaces"
                                              << accessor(&Settings::internetKillSwitchDisabledInterfaces,
                                                          &Settings::setInternetKillSwitchDisabledInterfaces);
        QTest::newRow("pinned host routes")
            << "routes/pinned-hosts"
            << Accessor {[](Settings &s) { return QVariant(s.pinnedHostRoutes()); },
                         [](Settings &s, const QVariant &v) { s.setPinnedHostRoutes(v.toStringList()); }};
        QTest::newRow("protective routes")
            << "routes/protective"
            << Accessor {[](Settings &s) { return QVariant(s.protectiveRoutes()); },
                         [](Settings &s, const QVariant &v) { s.setProtectiveRoutes(v.toStringList()); }};
        QTest::newRow("started programs")
            << "processes/started"
            << Accessor {[](Settings &s) { return QVariant(s.startedPrograms()); },
                         [](Settings &s, const QVariant &v) { s.setStartedPrograms(v.toStringList()); }};
    }
    // A crash record emptied after its changes were undone is no key at all,
    // not a key holding "@Invalid()", and reads back as empty.
    void emptiedRecordLeavesNoKey()
    {
        // Writes two entries, then an empty list, through the same accessor inside a scope so the
        // store is written before the raw checks.
        QFETCH(QString, key);
        QFETCH(Accessor, record);
        {
            Settings settings;
            record.set(settings, QStringList {"first", "second"});
            record.set(settings, QStringList());
            QCOMPARE(record.get(settings).toStringList(), QStringList());
        }
        // The key must be gone entirely, not merely read as empty.
        QSettings raw;
        QVERIFY(!raw.contains(key));
        // raw.fileName() is the store file. Reading its bytes checks the serialized text, where
        // the INI format writes an invalid variant as "@Invalid()".
        QFile file(raw.fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY2(!content.contains("@Invalid()"), content.constData());
    }

    // A fresh store reads an empty DNS stack, AutoRecover, no config directory, the default MTU
    // and empty user statistics. Reading these top-level keys leaves the group as "preferences".
    void freshStoreTopLevelDefaults()
    {
        Settings settings;
        QVERIFY(settings.getDnsStackNames().isEmpty());
        QCOMPARE(settings.recoverDNSStackOnStart(), DnsRecoveryPreference::getDnsRecoveryPreferenceAutoRecover());
        QVERIFY(!settings.hasConfigDir());
        QCOMPARE(settings.getMtuPreference(), MtuPreference::DEFAULT_MTUPREFERENCE());
        QVERIFY(settings.getUserStatisticsMap().isEmpty());
        QCOMPARE(settings.group(), QStringLiteral("preferences"));
    }

    // CUSTOM_MTUPREFERENCE returns a shared object whose MTU is set to 1400 before the write; the
    // store then holds "custom-mtu" and 1400. Changing the shared object to 999 afterwards does
    // not change what a new Settings reads: it returns 1400 from the store.
    void mtuThroughTheAccessor()
    {
        Settings settings;
        MtuPreference::CUSTOM_MTUPREFERENCE()->setMtuIfCustom(1400);
        settings.setMtuPreference(MtuPreference::CUSTOM_MTUPREFERENCE());
        QCOMPARE(settings.value("mtu-type").toString(), QStringLiteral("custom-mtu"));
        QCOMPARE(settings.value("mtu-value").toInt(), 1400);
        MtuPreference::CUSTOM_MTUPREFERENCE()->setMtuIfCustom(999);
        QCOMPARE(Settings().getMtuPreference()->getMtu(), 1400);
    }

    // The per-interface flag is stored as true under a key built from the interface name, and
    // other interface names are unaffected. Clearing removes the key (the raw value is invalid)
    // rather than writing false.
    void killSwitchInterfaceRecord()
    {
        const NetworkInterface wifi(QStringLiteral("Wi-Fi"));
        Settings settings;
        QVERIFY(!settings.isInternetKillSwitchInterface(wifi));
        settings.setInternetKillSwitchInterface(wifi);
        // The key text, including its "%2", is checked exactly as written.
        QCOMPARE(rawPreference(QStringLiteral("internet-kill-switch-interface.Wi-Fi.%2")), QVariant(true));
        QVERIFY(settings.isInternetKillSwitchInterface(wifi));
        QVERIFY(!settings.isInternetKillSwitchInterface(NetworkInterface(QStringLiteral("Ethernet"))));
        settings.clearInternetKillSwitchInterface(wifi);
        QVERIFY(!settings.isInternetKillSwitchInterface(wifi));
        QVERIFY(!rawPreference(QStringLiteral("internet-kill-switch-interface.Wi-Fi.%2")).isValid());
    }

    // An unset value reads as epoch 0. A time of 15:09:26 at UTC+2 is stored as UTC ISO text,
    // 13:09:26Z. It reads back equal to the original, because QDateTime comparison is by instant,
    // not by offset.
    void lastApiRequest()
    {
        Settings settings;
        QCOMPARE(settings.lastHalvorixAPIClientRequest().toMSecsSinceEpoch(), qint64(0));
        const QDateTime local(QDate(2026, 3, 14), QTime(15, 9, 26), Qt::OffsetFromUTC, 2 * 3600);
        settings.setLastHalvorixAPIClientRequest(local);
        QCOMPARE(settings.value("last-HalvorixAPIClient-request").toString(), QStringLiteral("2026-03-14T13:09:26Z"));
        QCOMPARE(settings.lastHalvorixAPIClientRequest(), local);
    }

    // Without a stored directory, configDir() logs a warning and returns a QDir with an empty
    // path, and the group is unchanged.
    void configDirectory()
    {
        Settings settings;
        QTest::ignoreMessage(QtDebugMsg, "Accessing configDir(), but configDir is not set. Call hasConfigDir() first!");
        QCOMPARE(settings.configDir().path(), QDir(QString()).path());
        QCOMPARE(settings.group(), QStringLiteral("preferences"));

        // Written at top level by a separate QSettings. The same Settings instance sees it without
        // reopening and still ends in the preferences group.
        QSettings().setValue("config/configDir", QStringLiteral("/tmp/orval-configs"));
        QVERIFY(settings.hasConfigDir());
        QCOMPARE(settings.configDir().path(), QStringLiteral("/tmp/orval-configs"));
        QCOMPARE(settings.group(), QStringLiteral("preferences"));
    }

    // The static locations equal the QStandardPaths writable locations and exist after the calls,
    // so the getters create missing directories.
    void writableLocationsAreCreated()
    {
        const QDir cache = Settings::cacheDir();
        QVERIFY(!cache.path().isEmpty());
        QVERIFY(cache.exists());
        QCOMPARE(cache.path(), QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        const QDir data = Settings::qtDataLocation();
        QVERIFY(data.exists());
        QCOMPARE(data.path(), QStandardPaths::writableLocation(QStandardPaths::DataLocation));
    }

    void docUrl()
    {
        QCOMPARE(Settings::getDocUrl(QStringLiteral("help.html")),
                 QStringLiteral("file:///") + QCoreApplication::applicationDirPath() + "/../Resources/doc/help.html");
        QVERIFY(Settings::getDocUrl(QStringLiteral("x")).startsWith(QStringLiteral("file:////")));
    }

    // Geometry and state are saved as non-empty byte arrays. A new window restored through a new
    // Settings must get the saved 320x240 size; its position is not compared.
    void windowGeometryRoundTrip()
    {
        QMainWindow window;
        window.setGeometry(40, 50, 320, 240);
        Settings settings;
        settings.saveWindowGeometry(&window);
        QVERIFY(!settings.value("window-geometry").toByteArray().isEmpty());
        QVERIFY(!settings.value("window-state").toByteArray().isEmpty());

        QMainWindow restored;
        Settings().restoreWindowGeometry(&restored);
        QCOMPARE(restored.geometry().size(), QSize(320, 240));
    }

    // Seeds top-level records directly, changes two preferences and records server usage, then
    // calls clear(). Preferences return to defaults, while the identity, location, settingVersion
    // and configDir survive. config/version, the custom DNS entries and the user statistics are
    // reset.
    void clearKeepsIdentityLocationAndRecoveryRecords()
    {
        {
            QSettings raw;
            raw.setValue("settingVersion", 5);
            raw.setValue("lifecycle/installId", QStringLiteral("install-42"));
            raw.setValue("config/configDir", QStringLiteral("/tmp/configs"));
            raw.setValue("config/version", QStringLiteral("17"));
            raw.setValue("my-location-latitude", 48.5);
            raw.setValue("my-location-longitude", 2.25);
            raw.setValue("my-location-countrycode", QStringLiteral("FR"));
            raw.setValue("saved-network-adapter-state/en0/staticNameServers", QStringList {QStringLiteral("1.2.3.4")});
            raw.setValue("saved-network-adapter-state/start/Wi-Fi", QStringList {"192.0.2.53"});
            raw.setValue("dns/current-dns-stack", QStringList {"start", "beforeConnect"});
            raw.setValue("dns/custom-dns/size", 0);
            raw.setValue("preferences/internet-kill-switch-disabled-interfaces", QStringList {"Wi-Fi"});
            raw.setValue("routes/pinned-hosts", QStringList {"198.51.100.3"});
            raw.setValue("routes/protective", QStringList {"ipv4"});
            raw.setValue("processes/started", QStringList {"4242 4243 99 /usr/bin/stunnel4"});
        }
        Settings settings;
        settings.setAutoConnectOnStartup(true);
        settings.setProxySettings(Settings::CUSTOM);
        UserStatistics::getUserStatistics().addOneUsageToServer(QStringLiteral("FR-Paris"));
        UserStatistics::getUserStatistics().saveUserStatistics();

        // clear() logs the install id it keeps, quoted.
        QTest::ignoreMessage(QtDebugMsg, "\"install-42\"");
        settings.clear();
        // Afterwards the group is "preferences" and the changed preferences read their defaults
        // again.
        QCOMPARE(settings.group(), QStringLiteral("preferences"));
        QVERIFY(!settings.autoConnectOnStartup());
        QCOMPARE(settings.getProxySettings(), Settings::DIRECT);

        QSettings raw;
        QCOMPARE(raw.value("settingVersion").toInt(), 5);
        QCOMPARE(raw.value("lifecycle/installId").toString(), QStringLiteral("install-42"));
        QCOMPARE(raw.value("config/configDir").toString(), QStringLiteral("/tmp/configs"));
        QCOMPARE(raw.value("my-location-latitude").toDouble(), 48.5);
        QCOMPARE(raw.value("my-location-longitude").toDouble(), 2.25);
        QCOMPARE(raw.value("my-location-countrycode").toString(), QStringLiteral("FR"));
        QVERIFY(!raw.contains("config/version"));
        // The crash-recovery records survive: the next start must still be
        // able to undo what a crashed run changed.
        QCOMPARE(raw.value("saved-network-adapter-state/en0/staticNameServers").toStringList(),
                 QStringList {"1.2.3.4"});
        QCOMPARE(raw.value("saved-network-adapter-state/start/Wi-Fi").toStringList(), QStringList {"192.0.2.53"});
        QCOMPARE(settings.getDnsStackNames(), (QStringList {"start", "beforeConnect"}));
        QCOMPARE(settings.internetKillSwitchDisabledInterfaces(), QStringList {"Wi-Fi"});
        QCOMPARE(settings.pinnedHostRoutes(), QStringList {"198.51.100.3"});
        QCOMPARE(settings.protectiveRoutes(), QStringList {"ipv4"});
        QCOMPARE(settings.startedPrograms(), QStringList {"4242 4243 99 /usr/bin/stunnel4"});
        // The custom DNS entries are top-level too, but unlike the recovery records they are
        // removed.
        QVERIFY(!raw.contains("dns/custom-dns/size"));
        QVERIFY(!raw.contains("preferences/auto-connect-on-startup"));
        // The in-memory statistics are emptied, and the store holds a user-statistics map whose
        // server usage map is empty, not a missing key.
        QVERIFY(UserStatistics::getUserStatistics().getServerFrecuencyUsage().isEmpty());
        const QVariantMap stored = raw.value("preferences/user-statistics").toMap();
        QVERIFY(stored.contains("serverFrequencyUsage"));
        QVERIFY(stored.value("serverFrequencyUsage").toMap().isEmpty());
    }

    // On a fresh store, clear() logs an empty install id and writes settingVersion 1. It also
    // writes a config/configDir key, yet hasConfigDir() still returns false. Location values read
    // as zero or empty, and no recovery records are created.
    void clearOfAFreshStore()
    {
        Settings settings;
        QTest::ignoreMessage(QtDebugMsg, "\"\"");
        settings.clear();
        QSettings raw;
        QCOMPARE(raw.value("settingVersion").toInt(), 1);
        QVERIFY(raw.contains("config/configDir"));
        QVERIFY(!settings.hasConfigDir());
        QCOMPARE(raw.value("lifecycle/installId").toString(), QString());
        QCOMPARE(raw.value("my-location-latitude").toDouble(), 0.0);
        QCOMPARE(raw.value("my-location-countrycode").toString(), QString());
        QVERIFY(!raw.contains("dns/current-dns-stack"));
        QVERIFY(!raw.contains("preferences/internet-kill-switch-disabled-interfaces"));
        QVERIFY(raw.childGroups().filter("saved-network-adapter-state").isEmpty());
    }

    // The store file is removed first, so constructing Settings creates it; the mode must already
    // be 0600 before any write. The mode must stay 0600 after a sync, the end of that instance,
    // and a second write, and the first write must persist.
    void storeFileIsOwnerOnly()
    {
        const QString path = Settings().fileName();
        QFile::remove(path);
        {
            Settings settings;
            QCOMPARE(fileMode(path), mode_t(0600));
            settings.setAutoConnectOnStartup(true);
            settings.sync();
        }
        QCOMPARE(fileMode(path), mode_t(0600));
        Settings settings;
        settings.setProxyAddress(QStringLiteral("127.0.0.1"));
        settings.sync();
        QCOMPARE(fileMode(path), mode_t(0600));
        QVERIFY(Settings().autoConnectOnStartup());
    }

    // After a sync of a file this process created, the store reports itself writable.
    void preferenceFileIsWritable()
    {
        Settings settings;
        settings.setAutoConnectOnStartup(true);
        settings.sync();
        QVERIFY(settings.isPreferenceFileWritable());
    }

    // Writes a value, makes the file read-only (0444) and changes its owner where the process may.
    // recoverPreferenceFilePermission must succeed and leave a 0600 file owned by the effective
    // user with identical bytes and no stray sibling files.
    void recoverPermissionRewritesInPlace()
    {
        QString path;
        {
            Settings settings;
            settings.setProxyAddress(QStringLiteral("10.0.0.7"));
            settings.sync();
            path = settings.fileName();
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        QVERIFY(before.contains("10.0.0.7"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
        // chown succeeds only with root rights, so its failure is accepted when the effective uid
        // is not 0.
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0 || ::geteuid() != 0);
        const ino_t oldInode = fileInode(path);

        QVERIFY(Settings().recoverPreferenceFilePermission());

        QCOMPARE(fileMode(path), mode_t(0600));
        // A different inode at the same path shows the content was written to a new file that
        // replaced the old one, rather than chmod being applied in place.
        QVERIFY(fileInode(path) != oldInode);
        QFileInfo info(path);
        QCOMPARE(info.ownerId(), uint(::geteuid()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        // Lists files named after the store plus any suffix in its directory; any match would be a
        // leftover from the repair.
        const QStringList leftovers = QFileInfo(path).dir().entryList({info.fileName() + ".*"}, QDir::Files);
        QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(' ')));
        QCOMPARE(Settings().getProxyAddress(), QStringLiteral("10.0.0.7"));
    }

    // The case the repair exists for: a store the user can read but not write
    // (left by a run as root). Runs the repair as an ordinary user.
    void repairAsOrdinaryUser_data()
    {
        // userOwnsDirectory decides whether the store's directory is handed to the user nobody;
        // report is the exact line the probe must print.
        QTest::addColumn<bool>("userOwnsDirectory");
        QTest::addColumn<QString>("report");
        // The two rows expect the same address but differ in the "repaired" and "after" fields.
        QTest::newRow("repairable") << true << "before=0 repaired=1 after=1 address=10.0.0.7";
        QTest::newRow("directory not writable") << false << "before=0 repaired=0 after=0 address=10.0.0.7";
    }

    // Skips unless running as root with setpriv and a nobody account available. It builds a store
    // that nobody can read but not write, owned by root with mode 0644, then runs the probe
    // program as nobody with the store path as its argument.
    void repairAsOrdinaryUser()
    {
        QFETCH(bool, userOwnsDirectory);
        QFETCH(QString, report);
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        const struct passwd *nobody = ::getpwnam("nobody");
        if (::geteuid() != 0 || setpriv.isEmpty() || !nobody)
            QSKIP("needs root, setpriv and the user nobody to run the repair as an ordinary user");

        QTemporaryDir base;
        QVERIFY(base.isValid());
        // Opens the temporary base to others so nobody can reach the store directory and the
        // copied probe.
        QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 0755) == 0);
        const QString directory = base.filePath(QStringLiteral("store"));
        QVERIFY(QDir().mkdir(directory));
        if (userOwnsDirectory)
            QVERIFY(::chown(QFile::encodeName(directory).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
        const QString probe = base.filePath(QStringLiteral("probe"));
        // PREFS_REPAIR_PROBE is a path supplied at build time; the probe is copied into the base
        // directory that nobody can enter.
        QVERIFY(QFile::copy(QStringLiteral(PREFS_REPAIR_PROBE), probe));
        const QString path = directory + QStringLiteral("/store.ini");
        const QByteArray content("[preferences]\nproxy-custom-address=10.0.0.7\n");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);

        QProcess run;
        // --reuid and --regid switch the real and effective ids to nobody, and --clear-groups
        // drops root's supplementary groups, so the probe runs with nobody's rights only.
        run.start(setpriv,
                  {QStringLiteral("--reuid=%1").arg(nobody->pw_uid), QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                   QStringLiteral("--clear-groups"), probe, path});
        // Waits up to 20000 ms for the probe to finish.
        QVERIFY(run.waitForFinished(20000));
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(run.readAllStandardOutput()).trimmed(), report);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The content is unchanged in both rows. Owner and mode change to nobody and 0600 only
        // when nobody owns the directory; otherwise they stay root and 0644. Either way the
        // directory holds only store.ini afterwards.
        QCOMPARE(file.readAll(), content);
        QCOMPARE(QFileInfo(path).ownerId(), userOwnsDirectory ? uint(nobody->pw_uid) : 0u);
        QCOMPARE(fileMode(path), userOwnsDirectory ? mode_t(0600) : mode_t(0644));
        QCOMPARE(QDir(directory).entryList(QDir::Files), QStringList {QStringLiteral("store.ini")});
    }

    // Settings is opened on an explicit path, and the file is removed again after construction,
    // since constructing Settings creates the store. The repair must then return false and must
    // not recreate the file.
    void recoverPermissionWithoutAFileFails()
    {
        const QString path = QDir::temp().filePath(QStringLiteral("orval-missing-store.ini"));
        QFile::remove(path);
        Settings settings(path);
        QFile::remove(path);
        QVERIFY(!settings.recoverPreferenceFilePermission());
        QVERIFY(!QFileInfo::exists(path));
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
