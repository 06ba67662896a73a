/*
 * Checks how preference and value types read, write, compare and convert, using a fresh QSettings
 * store for each test: log handler options, network interfaces and their kill-switch records, MTU
 * choices, DNS recovery choices, DNS list entries, DNS preference actions and per-server usage
 * statistics. Most checks write a value, read it back and compare it with the original. Other
 * checks feed the readers odd stored text and require a fixed fallback, often with an expected
 * debug message. initTestCase sets up the test store once, and init wipes it before every test, so
 * no test sees keys left by another.
 */
#include "PrefsTestStore.h"

#include "catalogue/HalvorixServerSite.h"
#include "core/LogHandlerOption.h"
#include "core/NetworkInterface.h"
#include "prefs/DnsList.h"
#include "prefs/DnsPreferenceAction.h"
#include "prefs/DnsRecoveryPreference.h"
#include "prefs/MtuPreference.h"
#include "prefs/Settings.h"
#include "prefs/UserStatistics.h"

#include <QTest>

namespace {
// Builds a DnsListEntry from address text; an empty string gives a null QHostAddress, which the
// getDns checks below expect to be left out of the server list.
DnsListEntry entry(const QString &name, const QString &dns1, const QString &dns2, bool editable = true)
{
    return DnsListEntry(name, QHostAddress(dns1), QHostAddress(dns2), editable);
}
} // namespace

// Qt Test runs each private slot as a test; for a slot X, the slot X_data supplies the rows that
// QFETCH reads, and X runs once per row.
class TestPrefValues : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test, so that every QSettings built without arguments below opens the
    // test store.
    void initTestCase() { PrefsTestStore::init(); }
    // Runs before each test, so values written by one test never reach the next.
    void init() { PrefsTestStore::wipe(); }

    // Log option

    void logOptionFromString_data()
    {
        // Each row gives the input text, the name the parsed option reports, and whether parsing
        // must log its fallback.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("logged");
        QTest::newRow("StdErr") << "StdErr"
                                << "StdErr" << false;
        QTest::newRow("File") << "File"
                              << "File" << false;
        QTest::newRow("None") << "None"
                              << "None" << false;
        // Matching is case-sensitive: "file" is not "File", so the parser falls back to None and
        // logs the text.
        QTest::newRow("lower case") << "file"
                                    << "None" << true;
        // Empty text is treated like any other unknown name: it gives None with a log line.
        QTest::newRow("empty") << ""
                               << "None" << true;
    }

    void logOptionFromString()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(bool, logged);
        // QTest::ignoreMessage both hides the line and makes the test fail if the message is never
        // emitted, so a logged row also checks that the fallback was reported.
        if (logged)
            QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Unexpected Log option:  \"%1\"").arg(text)));
        QCOMPARE(LogHandlerOption::fromString(text).toString(), expected);
    }

    void logOptionsAreSingletons()
    {
        // fromString must return the same object as the named getter, not an equal copy, so the
        // addresses are compared.
        QVERIFY(&LogHandlerOption::fromString("File") == &LogHandlerOption::FileHandler());
        QVERIFY(LogHandlerOption::FileHandler() == FileHandlerOption::INSTANCE);
        QVERIFY(LogHandlerOption::FileHandler() != LogHandlerOption::NullHandler());
        QVERIFY(LogHandlerOption::StdErrHandler() != LogHandlerOption::NullHandler());
        // Options travel through QVariant as const pointers, so the value is read back as a
        // pointer and dereferenced before comparing.
        const QVariant item = QVariant::fromValue(&LogHandlerOption::FileHandler());
        QVERIFY(*item.value<const LogHandlerOption *>() == LogHandlerOption::FileHandler());
    }

    // Network interface

    void networkInterfaceValue()
    {
        // A NetworkInterface is a plain value: copies compare equal, different names compare
        // unequal, and it survives a QVariant round trip.
        const NetworkInterface wifi(QStringLiteral("Wi-Fi"));
        NetworkInterface copy = wifi;
        QCOMPARE(copy.getName(), QStringLiteral("Wi-Fi"));
        QVERIFY(copy == wifi);
        QVERIFY(NetworkInterface(QStringLiteral("Ethernet")) != wifi);
        const QVariant item = QVariant::fromValue(wifi);
        QCOMPARE(item.value<NetworkInterface>().getName(), QStringLiteral("Wi-Fi"));
    }

    // A record is stored under the key "internet-kill-switch-interface.<name>.%2"
    // as every build reads it, a name with slashes included, and found by the
    // walk over the group's keys.
    void killSwitchRecordIsStoredInItsOneForm_data()
    {
        // Each row pairs a service name with the one key its record must be stored under; percent
        // signs and slashes in the name are kept as written.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "Wi-Fi"
                               << "internet-kill-switch-interface.Wi-Fi.%2";
        QTest::newRow("slashes") << "USB 10/100/1000 LAN"
                                 << "internet-kill-switch-interface.USB 10/100/1000 LAN.%2";
        // A name that holds its own "%1" must come through as written, so the key text must not be
        // built by substituting the name into a pattern.
        QTest::newRow("a placeholder of its own") << "USB %1 LAN"
                                                  << "internet-kill-switch-interface.USB %1 LAN.%2";
        QTest::newRow("a percent and a slash") << "50%/b"
                                               << "internet-kill-switch-interface.50%/b.%2";
    }
    void killSwitchRecordIsStoredInItsOneForm()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        // clear() empties the store first, so that allKeys() below lists only what writeTo
        // created.
        QSettings store;
        store.clear();
        const NetworkInterface service(name);
        service.writeTo(store);
        // Exactly one key is required: writing must not leave both a plain and an escaped record.
        QCOMPARE(store.allKeys(), QStringList {key});
        QVERIFY(service.isInternetKillSwitchInterface(store));
        // anyInternetKillSwitchInterface looks at the whole store rather than one name, so it must
        // also see the record that was just written.
        QVERIFY(NetworkInterface::anyInternetKillSwitchInterface(store));
        // Removing the record must undo the write completely, leaving no key and no match by name
        // or by the store-wide search.
        service.removeFrom(store);
        QVERIFY(!service.isInternetKillSwitchInterface(store));
        QVERIFY(!NetworkInterface::anyInternetKillSwitchInterface(store));
        QVERIFY(store.allKeys().isEmpty());
    }

    // The escaped form an earlier build wrote for a name with a slash still
    // counts, and goes once the record is written or removed.
    void killSwitchRecordInTheEscapedFormStillCounts_data()
    {
        // The escaped key shows each slash as %2F and each percent sign as %25; rewritten chooses
        // whether the test then writes or removes the record.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("escaped");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("written again") << "USB 10/100/1000 LAN"
                                       << "internet-kill-switch-interface-escaped.USB 10%2F100%2F1000 LAN.%2" << true;
        QTest::newRow("removed") << "USB 10/100/1000 LAN"
                                 << "internet-kill-switch-interface-escaped.USB 10%2F100%2F1000 LAN.%2" << false;
        QTest::newRow("a percent, written again") << "50%/b"
                                                  << "internet-kill-switch-interface-escaped.50%25%2Fb.%2" << true;
    }
    void killSwitchRecordInTheEscapedFormStillCounts()
    {
        QFETCH(QString, name);
        QFETCH(QString, escaped);
        QFETCH(bool, rewritten);
        QSettings store;
        store.clear();
        // Only the escaped key is stored, so both lookups below can succeed only by recognising
        // the escaped form.
        store.setValue(escaped, true);
        const NetworkInterface service(name);
        QVERIFY(service.isInternetKillSwitchInterface(store));
        QVERIFY(NetworkInterface::anyInternetKillSwitchInterface(store));
        if (rewritten)
            service.writeTo(store);
        else
            service.removeFrom(store);
        // Writing leaves just the plain key, so the escaped one is dropped during the write;
        // removing leaves an empty store.
        QCOMPARE(store.allKeys(),
                 rewritten ? QStringList {"internet-kill-switch-interface." + name + ".%2"} : QStringList());
        QCOMPARE(service.isInternetKillSwitchInterface(store), rewritten);
    }

    // MTU

    void mtuChoices_data()
    {
        // Each row gives a choice's position in ALLMTUPREFERENCES, its display name, stored key,
        // type number, MTU, and default and custom flags.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mtu");
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<bool>("isCustom");
        // The default choice reports MTU 0 and type 0.
        QTest::newRow("default") << 0 << "Default"
                                 << "default-mtu-from-config" << 0 << 0 << true << false;
        QTest::newRow("low") << 1 << "Low"
                             << "low-mtu" << 1 << 512 << false << false;
        QTest::newRow("medium") << 2 << "Medium"
                                << "medium-mtu" << 2 << 24000 << false << false;
        QTest::newRow("high") << 3 << "High"
                              << "high-mtu" << 3 << 48000 << false << false;
        // The custom row expects 24000 because the test sets the custom MTU to MEDIUM_MTU first,
        // and medium's row shows that value.
        QTest::newRow("custom") << 4 << "Custom"
                                << "custom-mtu" << 4 << 24000 << false << true;
    }

    void mtuChoices()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(int, type);
        QFETCH(int, mtu);
        QFETCH(bool, isDefault);
        QFETCH(bool, isCustom);
        // The custom choice is a shared object whose MTU persists between rows, so it is reset to
        // MEDIUM_MTU before the checks and again after the setMtuIfCustom step.
        MtuPreference::CUSTOM_MTUPREFERENCE()->setMtuIfCustom(MtuPreference::MEDIUM_MTU);
        // Choices are singletons handed out by pointer, and the list order matches the index
        // column.
        MtuPreference *choice = MtuPreference::ALLMTUPREFERENCES().at(index);
        QCOMPARE(choice->displayName(), name);
        QCOMPARE(choice->getSettingKey(), key);
        QCOMPARE(choice->getType(), type);
        QCOMPARE(choice->getMtu(), mtu);
        QCOMPARE(choice->isDefaulMtu(), isDefault);
        QCOMPARE(choice->isCustomMtu(), isCustom);
        // setMtuIfCustom changes only the custom choice; on any other choice, getMtu still returns
        // its fixed value.
        choice->setMtuIfCustom(1400);
        QCOMPARE(choice->getMtu(), isCustom ? 1400 : mtu);
        // Putting the custom MTU back keeps the stored mtu-value below equal to the row's mtu.
        MtuPreference::CUSTOM_MTUPREFERENCE()->setMtuIfCustom(MtuPreference::MEDIUM_MTU);

        QSettings store;
        choice->writeTo(store);
        QCOMPARE(store.value("mtu-type").toString(), key);
        QCOMPARE(store.value("mtu-value").toInt(), mtu);
        // readFrom must return the very same singleton pointer, not an equal object.
        QCOMPARE(MtuPreference::readFrom(store), choice);
    }

    void mtuRead_data()
    {
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expectedType");
        QTest::addColumn<int>("expectedMtu");
        // With no mtu-type stored, a stored mtu-value alone does not matter: the reader gives the
        // default choice, type 0 with MTU 0.
        QTest::newRow("no type, a value") << QVariant() << QVariant(1400) << 0 << 0;
        QTest::newRow("custom 1400") << QVariant("custom-mtu") << QVariant(1400) << 4 << 1400;
        // Fixed choices ignore mtu-value: low stays at 512 even when 1400 is stored.
        QTest::newRow("low ignores value") << QVariant("low-mtu") << QVariant(1400) << 1 << 512;
        // Type names are case-sensitive, so "Custom-MTU" is unknown; the reader logs it and falls
        // back to the default choice.
        QTest::newRow("unknown type") << QVariant("Custom-MTU") << QVariant(1400) << 0 << 0;
    }

    void mtuRead()
    {
        QFETCH(QVariant, type);
        QFETCH(QVariant, value);
        QFETCH(int, expectedType);
        QFETCH(int, expectedMtu);
        QSettings store;
        // An invalid QVariant row means "no type key at all", which differs from storing an empty
        // value.
        if (type.isValid())
            store.setValue("mtu-type", type);
        if (type == QVariant("Custom-MTU"))
            QTest::ignoreMessage(QtDebugMsg, "static MtuPreference *MtuPreference::readFrom(const QSettings &) "
                                             "Unexpected switch value:  \"Custom-MTU\"");
        store.setValue("mtu-value", value);
        const MtuPreference *read = MtuPreference::readFrom(store);
        QCOMPARE(read->getType(), expectedType);
        QCOMPARE(read->getMtu(), expectedMtu);
        // Reading a custom record stores its value in the shared custom singleton, so the
        // singleton itself now reports 1400.
        if (expectedType == 4)
            QCOMPARE(MtuPreference::CUSTOM_MTUPREFERENCE()->getMtu(), 1400);
    }

    void mtuEquality()
    {
        // Equality is checked on dereferenced singletons; custom differs from medium even though
        // both can carry the same MTU.
        MtuPreference *custom = MtuPreference::CUSTOM_MTUPREFERENCE();
        custom->setMtuIfCustom(1400);
        QVERIFY(*custom == *custom);
        QVERIFY(*MtuPreference::LOW_MTUPREFERENCE() != *MtuPreference::MEDIUM_MTUPREFERENCE());
        QVERIFY(*MtuPreference::LOW_MTUPREFERENCE() == *MtuPreference::LOW_MTUPREFERENCE());
        QVERIFY(*custom != *MtuPreference::MEDIUM_MTUPREFERENCE());
    }

    // DNS recovery

    void dnsRecovery_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("logged");
        // With no key stored, recovery reads as autoRecover and nothing is logged.
        QTest::newRow("absent") << QVariant() << int(DnsRecoveryPreference::autoRecover) << false;
        QTest::newRow("askOnStart") << QVariant("askOnStart") << int(DnsRecoveryPreference::askOnStart) << false;
        QTest::newRow("forget") << QVariant("forget") << int(DnsRecoveryPreference::forget) << false;
        QTest::newRow("autoRecover") << QVariant("autoRecover") << int(DnsRecoveryPreference::autoRecover) << false;
        // Names are case-sensitive: "Forget" is unknown, so it falls back to autoRecover and logs
        // the stored text.
        QTest::newRow("Forget") << QVariant("Forget") << int(DnsRecoveryPreference::autoRecover) << true;
    }

    void dnsRecovery()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        QFETCH(bool, logged);
        QSettings store;
        if (stored.isValid())
            store.setValue("dns/recover-dns-stack-on-connect", stored);
        // The expected message text includes the function signature and the quoted value, so it
        // must match the logger's output exactly.
        if (logged)
            QTest::ignoreMessage(
                QtDebugMsg,
                qPrintable("static DnsRecoveryPreference DnsRecoveryPreference::readFrom(const QSettings &) "
                           "Unexpected switch value:  \""
                           + stored.toString() + "\""));
        const DnsRecoveryPreference read = DnsRecoveryPreference::readFrom(store);
        QCOMPARE(int(read.getRecoverDnsSettingsPreference()), expected);
    }

    void dnsRecoveryChoices_data()
    {
        // Each row gives the enum value, the text writeTo stores, and the display name.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("display");
        QTest::newRow("auto") << int(DnsRecoveryPreference::autoRecover) << "autoRecover"
                              << "Auto recover";
        QTest::newRow("forget") << int(DnsRecoveryPreference::forget) << "forget"
                                << "No (forget information)";
        QTest::newRow("ask") << int(DnsRecoveryPreference::askOnStart) << "askOnStart"
                             << "Ask on start";
    }

    void dnsRecoveryChoices()
    {
        QFETCH(int, choice);
        QFETCH(QString, stored);
        QFETCH(QString, display);
        const DnsRecoveryPreference preference(static_cast<DnsRecoveryPreference::RecoverDNSSettings>(choice));
        QCOMPARE(preference.getDisplayName(), display);
        QSettings store;
        preference.writeTo(store);
        QCOMPARE(store.value("dns/recover-dns-stack-on-connect").toString(), stored);
        QCOMPARE(DnsRecoveryPreference::readFrom(store), preference);
        // A default-built preference must equal getDnsRecoveryPreferenceDefault.
        QCOMPARE(DnsRecoveryPreference(), DnsRecoveryPreference::getDnsRecoveryPreferenceDefault());
    }

    // Combo boxes of the settings hold these values as item data and look
    // them up by value.
    void valuesAsItemDataCompareByValue_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("sameValue");
        QTest::addColumn<QVariant>("otherValue");
        QTest::addColumn<QString>("typeName");
        // Builds a custom DNS action whose entry differs only in the second server, so that
        // equality is shown to depend on the server list.
        const auto custom = [](const QString &dns2) {
            return QVariant::fromValue(
                DnsPreferenceAction::getDnsPreferenceActionCustom(entry("home", "192.0.2.1", dns2)));
        };
        QTest::newRow("DNS action") << custom("192.0.2.2") << custom("192.0.2.2") << custom("192.0.2.3")
                                    << "DnsPreferenceAction";
        QTest::newRow("DNS action kinds")
            << QVariant::fromValue(DnsPreferenceAction::getDnsPreferenceActionVpn())
            << QVariant::fromValue(DnsPreferenceAction::getDnsPreferenceActionVpn())
            << QVariant::fromValue(DnsPreferenceAction::getDnsPreferenceActionPushed()) << "DnsPreferenceAction";
        // The same choice from a named getter and from the constructor must compare equal inside
        // QVariant.
        QTest::newRow("DNS recovery") << QVariant::fromValue(DnsRecoveryPreference::getDnsRecoveryPreferenceForget())
                                      << QVariant::fromValue(DnsRecoveryPreference(DnsRecoveryPreference::forget))
                                      << QVariant::fromValue(
                                             DnsRecoveryPreference::getDnsRecoveryPreferenceAskOnStart())
                                      << "DnsRecoveryPreference";
        // The two entries differ only in the editable flag, and must still compare unequal.
        QTest::newRow("DNS list entry") << QVariant::fromValue(entry("a", "192.0.2.1", ""))
                                        << QVariant::fromValue(entry("a", "192.0.2.1", ""))
                                        << QVariant::fromValue(entry("a", "192.0.2.1", "", false)) << "DnsListEntry";
    }

    void valuesAsItemDataCompareByValue()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, sameValue);
        QFETCH(QVariant, otherValue);
        QFETCH(QString, typeName);
        // The type name recorded in the QVariant must match the name the type is registered under.
        QCOMPARE(QString::fromLatin1(value.typeName()), typeName);
        // Looking up the type by name must give the same id the QVariant carries, so a value
        // stored as item data can be matched by its type.
        QCOMPARE(QMetaType::type(qPrintable(typeName)), value.userType());
        QVERIFY(value == sameValue);
        QVERIFY(value != otherValue);
        // indexOf uses QVariant equality; a result of 1 shows the equal copy is found and the
        // unequal value first in the list is skipped.
        QVERIFY(QVariantList({otherValue, sameValue}).indexOf(value) == 1);
    }

    // DNS list entries

    void dnsListEntry()
    {
        // A default-built entry has no name and no servers, yet counts as editable.
        const DnsListEntry empty;
        QCOMPARE(empty.getName(), QString());
        QVERIFY(empty.isEditable());
        QCOMPARE(empty.getDns(), QStringList());
        const DnsListEntry onlyFirst = entry("mine", "192.0.2.1", "");
        QCOMPARE(onlyFirst.getDns(), QStringList({QStringLiteral("192.0.2.1")}));
        // getDns leaves out a null address in either position, so giving only the second server
        // still yields a one-element list.
        QCOMPARE(entry("mine", "", "192.0.2.2").getDns(), QStringList({QStringLiteral("192.0.2.2")}));
        QVERIFY(onlyFirst != entry("mine", "192.0.2.1", "", false));
        QVERIFY(onlyFirst == entry("mine", "192.0.2.1", ""));
        // The built-in automatic entry is read-only and carries no servers.
        QCOMPARE(DnsListEntry::DHCPDEFAULT.getName(), QStringLiteral("Set DNS to automatic (DHCP)"));
        QVERIFY(!DnsListEntry::DHCPDEFAULT.isEditable());
        QCOMPARE(DnsListEntry::DHCPDEFAULT.getDns(), QStringList());
    }

    void hardCodedEntriesHeadTheList()
    {
        DnsList list;
        list << entry("home", "192.0.2.1", "192.0.2.2") << entry("work", "198.51.100.1", "");
        // The five built-in entries are put ahead of the user's entries, and the user's entries
        // keep their order after them.
        list.addHardCodedEntries();
        QCOMPARE(list.getNames(), QStringList({"Level3", "Google", "OpenDNS", "Cloudflare", "Quad9", "home", "work"}));
        QCOMPARE(list.at(0).getDns(), QStringList({"4.2.2.2", "4.2.2.3"}));
        QCOMPARE(list.at(1).getDns(), QStringList({"8.8.8.8", "8.8.4.4"}));
        QCOMPARE(list.at(2).getDns(), QStringList({"208.67.222.222", "208.67.220.220"}));
        QCOMPARE(list.at(3).getDns(), QStringList({"1.1.1.1", "1.0.0.1"}));
        // A name-server list never carries an empty address: the helper refuses one.
        QCOMPARE(list.at(4).getDns(), QStringList({"9.9.9.9"}));
        // The five built-in entries are read-only; index 5 is the first user entry, "home", which
        // stays editable.
        for (int i = 0; i < 5; ++i)
            QVERIFY(!list.at(i).isEditable());
        QVERIFY(list.at(5).isEditable());
    }

    // DNS preference actions

    void actionKinds_data()
    {
        // Each row gives an action, the kind text writeTo stores, its display name and the servers
        // it reports.
        QTest::addColumn<DnsPreferenceAction>("action");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QStringList>("servers");
        QTest::newRow("none") << DnsPreferenceAction::getDnsPreferenceActionNone() << "DNS_PREFERENCE_NONE"
                              << "None" << QStringList();
        QTest::newRow("pushed") << DnsPreferenceAction::getDnsPreferenceActionPushed() << "DNS_PREFERENCE_PUSHED"
                                << "Pushed DNS" << QStringList();
        // The VPN action reports fixed servers rather than ones taken from an entry.
        QTest::newRow("vpn") << DnsPreferenceAction::getDnsPreferenceActionVpn() << "DNS_PREFERENCE_VPN"
                             << "VPN DNS" << QStringList({"10.9.0.1", "10.8.0.1"});
        // A custom action takes its display name and servers from its entry.
        QTest::newRow("custom") << DnsPreferenceAction::getDnsPreferenceActionCustom(entry("home", "192.0.2.1", ""))
                                << "DNS_PREFERENCE_CUSTOM"
                                << "home" << QStringList({"192.0.2.1"});
    }

    void actionKinds()
    {
        QFETCH(DnsPreferenceAction, action);
        QFETCH(QString, stored);
        QFETCH(QString, display);
        QFETCH(QStringList, servers);
        QCOMPARE(action.getDisplayName(), display);
        QCOMPARE(action.getNameServerDNSs(), servers);
        QSettings store;
        store.beginGroup("dns");
        // writeTo puts the record in a subgroup named by the stage, under the group already open
        // ("dns" here).
        action.writeTo(store, "dns-action-onstart");
        QCOMPARE(store.value("dns-action-onstart/dnspreference").toString(), stored);
        // All four entry keys are written for every kind, built-in kinds included.
        for (const char *key :
             {"dnslistentry-name", "dnslistentry-dns1", "dnslistentry-dns2", "dnslistentry-iseditable"})
            QVERIFY2(store.contains(QStringLiteral("dns-action-onstart/") + key), key);
        QCOMPARE(DnsPreferenceAction::readFrom(store, "dns-action-onstart"), action);
        // Reading and writing must leave the caller's group as it was, still "dns".
        QCOMPARE(store.group(), QStringLiteral("dns"));
    }

    void adBlockingAction()
    {
        const DnsPreferenceAction action = DnsPreferenceAction::getDnsPreferenceActionAdBlocking();
        QCOMPARE(action.getDisplayName(), QStringLiteral("Ad Blocking DNS"));
        // Only the count and the address family are checked, not which servers are returned.
        QCOMPARE(action.getNameServerDNSs().size(), 2);
        for (const QString &server : action.getNameServerDNSs())
            QCOMPARE(QHostAddress(server).protocol(), QAbstractSocket::IPv4Protocol);
        QVERIFY(!action.getDnsListEntry().isEditable());
    }

    void defaultsPerStage_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<DnsPreferenceAction>("expected");
        // With nothing stored, each stage has its own default: none at start, a read-only OpenDNS
        // custom entry before connecting, pushed DNS after.
        QTest::newRow("onstart") << "dns-action-onstart" << DnsPreferenceAction::getDnsPreferenceActionNone();
        QTest::newRow("beforeconnect") << "dns-action-beforeconnect"
                                       << DnsPreferenceAction::getDnsPreferenceActionCustom(
                                              entry("OpenDNS", "208.67.222.222", "208.67.220.220", false));
        QTest::newRow("afterconnect") << "dns-action-afterconnect"
                                      << DnsPreferenceAction::getDnsPreferenceActionPushed();
    }

    void defaultsPerStage()
    {
        QFETCH(QString, stage);
        QFETCH(DnsPreferenceAction, expected);
        QSettings store;
        store.beginGroup("dns");
        // The empty store comes from init's wipe, so readFrom must fall back to the stage's
        // default.
        QCOMPARE(DnsPreferenceAction::readFrom(store, stage), expected);
    }

    void builtInActionsIgnoreStoredEntryKeys()
    {
        QSettings store;
        store.beginGroup("dns");
        DnsPreferenceAction::getDnsPreferenceActionVpn().writeTo(store, "dns-action-afterconnect");
        // Overwriting the stored entry keys must not change a built-in kind, because its servers
        // are not taken from the store.
        store.setValue("dns-action-afterconnect/dnslistentry-name", "tampered");
        store.setValue("dns-action-afterconnect/dnslistentry-dns1", "203.0.113.9");
        QCOMPARE(DnsPreferenceAction::readFrom(store, "dns-action-afterconnect"),
                 DnsPreferenceAction::getDnsPreferenceActionVpn());
    }

    void customEntryFromStoredKeys_data()
    {
        // Each row gives the stored iseditable text, the stored second server, and the editable
        // flag and second server the reader must produce.
        QTest::addColumn<QString>("editable");
        QTest::addColumn<QString>("dns2");
        QTest::addColumn<bool>("expectedEditable");
        QTest::addColumn<QString>("expectedDns2");
        QTest::newRow("true") << "true"
                              << "192.0.2.2" << true << "192.0.2.2";
        // Only the exact text "true" reads as editable: "True" and "1" both give false.
        QTest::newRow("True") << "True"
                              << "192.0.2.2" << false << "192.0.2.2";
        QTest::newRow("1") << "1"
                           << "192.0.2.2" << false << "192.0.2.2";
        // A second server that is not a valid address is dropped, leaving one server.
        QTest::newRow("unparsable address") << "true"
                                            << "not-an-ip" << true << "";
    }

    void customEntryFromStoredKeys()
    {
        QFETCH(QString, editable);
        QFETCH(QString, dns2);
        QFETCH(bool, expectedEditable);
        QFETCH(QString, expectedDns2);
        QSettings store;
        store.beginGroup("dns");
        // The keys are written under dns/dns-action-beforeconnect; endGroup returns to "dns", as
        // readFrom expects.
        store.beginGroup("dns-action-beforeconnect");
        store.setValue("dnspreference", "DNS_PREFERENCE_CUSTOM");
        store.setValue("dnslistentry-name", "home");
        store.setValue("dnslistentry-dns1", "192.0.2.1");
        store.setValue("dnslistentry-dns2", dns2);
        store.setValue("dnslistentry-iseditable", editable);
        store.endGroup();
        const DnsPreferenceAction read = DnsPreferenceAction::readFrom(store, "dns-action-beforeconnect");
        QCOMPARE(read.getPreference(), DnsPreferenceAction::CUSTOM);
        QCOMPARE(read.getDnsListEntry().getName(), QStringLiteral("home"));
        QCOMPARE(read.getDnsListEntry().isEditable(), expectedEditable);
        // An empty expected second server means the list holds the first server alone.
        const QStringList servers =
            expectedDns2.isEmpty() ? QStringList {"192.0.2.1"} : QStringList {"192.0.2.1", expectedDns2};
        QCOMPARE(read.getNameServerDNSs(), servers);
    }

    void unknownStoredKind()
    {
        QSettings store;
        store.beginGroup("dns");
        // Kind names are case-sensitive, so "DNS_PREFERENCE_vpn" matches no kind.
        store.setValue("dns-action-afterconnect/dnspreference", "DNS_PREFERENCE_vpn");
        QTest::ignoreMessage(QtDebugMsg, "Error: DNS_PREFERENCE not found! \"DNS_PREFERENCE_vpn\"");
        // An unknown kind is logged and reads as None.
        QCOMPARE(DnsPreferenceAction::readFrom(store, "dns-action-afterconnect"),
                 DnsPreferenceAction::getDnsPreferenceActionNone());
        // Reading does not rewrite the record: the unknown text is still stored afterwards.
        QCOMPARE(store.value("dns-action-afterconnect/dnspreference").toString(), QStringLiteral("DNS_PREFERENCE_vpn"));
    }

    void outOfRangeKind()
    {
        // 9 is cast in from outside the named kinds, to reach the reader's fallback path.
        const DnsPreferenceAction odd(static_cast<DnsPreferenceAction::DnsPreference>(9));
        QTest::ignoreMessage(QtDebugMsg, "Error: DnsPreferenceAction with no DisplayName");
        // A kind with no display name logs an error and yields an empty string.
        QCOMPARE(odd.getDisplayName(), QString());
        QSettings store;
        odd.writeTo(store, "dns-action-onstart");
        // Such a kind is stored as DNS_PREFERENCE_NONE. No group is open here, so the key sits at
        // the top level.
        QCOMPARE(store.value("dns-action-onstart/dnspreference").toString(), QStringLiteral("DNS_PREFERENCE_NONE"));
    }

    // Usage statistics

    void statisticsLoadDropsBadCounts()
    {
        // An unsigned count is kept, digit text "7" converts to 7, and "abc" cannot convert, so it
        // is dropped.
        QVariantMap counts {{"FR-Paris", 3u}, {"DE-Berlin", "abc"}, {"US-Denver", "7"}};
        // The counts sit in a map under serverFrequencyUsage, inside the
        // preferences/user-statistics value.
        QSettings().setValue("preferences/user-statistics", QVariantMap {{"serverFrequencyUsage", counts}});
        UserStatistics statistics;
        statistics.fillStatisticsFromSettings();
        const QMap<QString, unsigned int> expected {{"FR-Paris", 3u}, {"US-Denver", 7u}};
        QCOMPARE(statistics.getServerFrecuencyUsage(), expected);
    }

    void statisticsFirstStartWritesNothing()
    {
        UserStatistics statistics;
        // The count is added before loading; with nothing stored, loading keeps it and writes no
        // key.
        statistics.addOneUsageToServer("FR-Paris");
        statistics.fillStatisticsFromSettings();
        QCOMPARE(statistics.getServerFrecuencyUsage().value("FR-Paris"), 1u);
        QVERIFY(!QSettings().contains("preferences/user-statistics"));
    }

    void statisticsCountAndRoundTrip()
    {
        // Starts the shared statistics object empty; the test keeps one reference to it across the
        // reinit calls below.
        UserStatistics::initEmptyUserStatistics();
        UserStatistics &statistics = UserStatistics::getUserStatistics();
        statistics.addOneUsageToServer("FR-Paris");
        statistics.addOneUsageToServer("FR-Paris");
        // A server site is counted under its country and city joined by a hyphen, "SE-Stockholm",
        // as the expected map below shows.
        const HalvorixServerSite stockholm("SE", "Stockholm", "se.udp.ovpn", "se.tcp.ovpn", false, false, QDir(), {},
                                           QHostAddress(), GeoLocation(), QString(), 0);
        statistics.addOneUsageToServer(stockholm);
        // Saving writes the counts to settings; initEmptyUserStatistics then clears what is in
        // memory, so the next read must come from the store.
        statistics.saveUserStatistics();
        UserStatistics::initEmptyUserStatistics();
        QVERIFY(statistics.getServerFrecuencyUsage().isEmpty());
        // Reloading brings back both counts: {"FR-Paris": 2, "SE-Stockholm": 1}.
        UserStatistics::initUserStatistics();
        const QMap<QString, unsigned int> expected {{"FR-Paris", 2u}, {"SE-Stockholm", 1u}};
        QCOMPARE(statistics.getServerFrecuencyUsage(), expected);

        // Resetting clears the counts in memory and stores an empty serverFrequencyUsage map, not
        // an absent key.
        statistics.resetStatistics();
        QVERIFY(statistics.getServerFrecuencyUsage().isEmpty());
        const QVariantMap stored = QSettings().value("preferences/user-statistics").toMap();
        QCOMPARE(stored.keys(), QStringList {"serverFrequencyUsage"});
        QVERIFY(stored.value("serverFrequencyUsage").toMap().isEmpty());
    }
};

// Builds main on a QCoreApplication, with no GUI, to run this test class; the .moc include is
// needed because a Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestPrefValues)
#include "tst_prefvalues.moc"
