/*
 * Fills the Network tab from Settings in load, section by section, and writes it back in save.
 * Between the two it holds three pieces of state: the DNS list behind the custom DNS actions, the
 * interfaces NetworkServices listed, and the interfaces chosen for the kill switch.
 * refreshDnsPreferenceComboBoxes rebuilds the three DNS action combos from that list while keeping
 * each combo's choice, and dnsEntriesInUse reports the entries those choices name. Combo choices
 * are stored as item data and read back by value; only the TLS version goes by its visible text.
 */
#include "gui/settings/NetworkSettingsTab.h"

#include "catalogue/DnsJson.h"
#include "prefs/DnsPreferenceAction.h"
#include "prefs/DnsRecoveryPreference.h"
#include "prefs/MtuPreference.h"
#include "prefs/Settings.h"
#include "system/NetworkServices.h"
#include "ui_SettingsWidget.h"

namespace {
// The action is the item data that refreshDnsPreferenceComboBoxes stored.
DnsPreferenceAction dnsActionOf(const QComboBox &combo)
{
    return combo.currentData().value<DnsPreferenceAction>();
}
} // namespace

NetworkSettingsTab::NetworkSettingsTab(Ui_SettingsWidget &ui)
    : SettingsTab(ui)
{
    // The list starts with the built-in entries until loadDns replaces it with the stored one.
    m_dnsList.addHardCodedEntries();
}

void NetworkSettingsTab::load(const Settings &settings, NetworkServices *services, bool globalRouteAlreadyActive)
{
    // The combo is refilled on each load, so a second load does not duplicate its three items.
    m_ui.recoverDNSStackOnStart->clear();
    for (const DnsRecoveryPreference &preference : {DnsRecoveryPreference::getDnsRecoveryPreferenceAutoRecover(),
                                                    DnsRecoveryPreference::getDnsRecoveryPreferenceAskOnStart(),
                                                    DnsRecoveryPreference::getDnsRecoveryPreferenceForget()})
        m_ui.recoverDNSStackOnStart->addItem(preference.getDisplayName(), QVariant::fromValue(preference));
    // The stored preference is matched by value against the item data.
    setCurrentItemByDataOrFirstEntry(m_ui.recoverDNSStackOnStart,
                                     QVariant::fromValue(settings.recoverDNSStackOnStart()));
    loadLeakProtection(settings, globalRouteAlreadyActive);
    loadKillSwitch(settings, services);
    loadDns(settings);
    loadOpenVpn(settings);
}

void NetworkSettingsTab::loadLeakProtection(const Settings &settings, bool globalRouteAlreadyActive)
{
    m_ui.preventWebRtcLeak->setChecked(settings.preventWebRtcLeak());
    m_ui.preventIPv6Leak->setChecked(settings.preventIPv6Leak());
    // While a global route is active, both boxes are locked, and their labels say why.
    m_ui.preventIPv6Leak->setEnabled(!globalRouteAlreadyActive);
    m_ui.seamlessReconnect->setEnabled(!globalRouteAlreadyActive);
    if (globalRouteAlreadyActive) {
        m_ui.preventIPv6Leak->setText(
            tr("Prevent IPv6 leak (cannot be changed if \"Block internet when not connected\" is active)"));
        m_ui.seamlessReconnect->setText(
            tr("Seamless reconnect (cannot be changed if \"Block internet when not connected\" is active)"));
    } else {
        m_ui.preventIPv6Leak->setText(tr("Prevent IPv6 leak"));
        m_ui.seamlessReconnect->setText(tr("Seamless reconnect"));
    }
    m_ui.seamlessReconnect->setChecked(settings.seamlessReconnect());
    // This reads the box set just above, so the two steps must stay in this order.
    m_ui.blockInternetWhenNotConnected->setEnabled(m_ui.seamlessReconnect->isChecked());
    m_ui.blockInternetWhenNotConnected->setChecked(settings.isBlockInternetWhenNotConnectedSetInPreference());
}

void NetworkSettingsTab::loadKillSwitch(const Settings &settings, NetworkServices *services)
{
    m_ui.internetKillSwitch->setChecked(settings.internetKillSwitch());
    // The dialog button and the remove-on-close box are only usable with the kill switch ticked.
    m_ui.internetKillSwitchShowDialogButton->setEnabled(m_ui.internetKillSwitch->isChecked());
    m_ui.removeIKSonClose->setEnabled(m_ui.internetKillSwitch->isChecked());
    m_ui.removeIKSonClose->setChecked(settings.isRemoveInternetKillSwitchOnCloseSetInPreference());

    // Without services, no interface is listed, so none is chosen and the coverage line says the
    // kill switch takes nothing down.
    m_allInterfaces = services ? services->listNetworkInterfaces() : QList<NetworkInterface>();
    QList<NetworkInterface> chosen;
    // Only interfaces listed now can be chosen; a stored interface that is absent now is not
    // shown.
    for (const NetworkInterface &networkInterface : qAsConst(m_allInterfaces)) {
        if (settings.isInternetKillSwitchInterface(networkInterface))
            chosen.append(networkInterface);
    }
    setKillSwitchInterfaces(chosen);
}

void NetworkSettingsTab::setKillSwitchInterfaces(const QList<NetworkInterface> &interfaces)
{
    // Each change to the chosen interfaces redoes the coverage text.
    m_killSwitchInterfaces = interfaces;
    showKillSwitchCoverage();
}

// The kill switch protects nothing it was not told about: a network that
// comes up through another interface is not covered, and with no interface
// chosen it takes nothing down. Saving that is allowed (the user may choose
// later, and a machine may list none), but it is said where it is chosen.
void NetworkSettingsTab::showKillSwitchCoverage()
{
    QLabel &coverage = *m_ui.internetKillSwitchCoverage;
    // The line shows only while the kill switch is ticked, but its text is kept current either
    // way.
    coverage.setVisible(m_ui.internetKillSwitch->isChecked());
    if (m_killSwitchInterfaces.isEmpty()) {
        coverage.setText(tr("No interface is selected: the kill switch takes nothing down. Select the interfaces "
                            "to take down when the VPN connection drops."));
        return;
    }
    QStringList names;
    for (const NetworkInterface &networkInterface : qAsConst(m_killSwitchInterfaces))
        names << networkInterface.getName();
    // With eth0 and wlan0 chosen, %1 becomes "eth0, wlan0".
    coverage.setText(tr("The kill switch takes down only %1 when the VPN connection drops; other interfaces, and "
                        "those connected later, still carry traffic outside the VPN.")
                         .arg(names.join(QStringLiteral(", "))));
}

void NetworkSettingsTab::loadDns(const Settings &settings)
{
    // The list must be in place before the combos are rebuilt, since each custom entry becomes an
    // item in them.
    m_dnsList = settings.getCustomDNS();
    refreshDnsPreferenceComboBoxes();
    setCurrentItemByDataOrFirstEntry(m_ui.onStartDnsComboBox,
                                     QVariant::fromValue(settings.getDnsPreferenceActionOnStart()));
    setCurrentItemByDataOrFirstEntry(m_ui.beforeConnectDnsComboBox,
                                     QVariant::fromValue(settings.getDnsPreferenceActionBeforeConnect()));
    setCurrentItemByDataOrFirstEntry(m_ui.afterConnectDnsComboBox,
                                     QVariant::fromValue(settings.getDnsPreferenceActionAfterConnect()));
    m_ui.refreshDNSCache->setChecked(settings.getRefreshDNSCache());
    // Cleaning is offered only when a local DNS cache is present.
    m_ui.cleanDNSCache->setEnabled(DnsJson::isLocalDNSCachePresent());
    m_ui.lookupHostnameBeforeConnecting->setChecked(settings.getLookupHostnameBeforeConnecting());
}

void NetworkSettingsTab::loadOpenVpn(const Settings &settings)
{
    // Only these two versions select an item; any other value leaves the combo as it is.
    switch (settings.getTlsMinimumVersion()) {
    case Settings::TLS_1_0: m_ui.tlsMinimumVersionComboBox->setCurrentText(QStringLiteral("1.0")); break;
    case Settings::TLS_1_2: m_ui.tlsMinimumVersionComboBox->setCurrentText(QStringLiteral("1.2")); break;
    }

    const MtuPreference *mtu = settings.getMtuPreference();
    // The combo is refilled with every MTU preference, and the stored one is selected by its
    // display name.
    m_ui.mtuComboBox->clear();
    for (MtuPreference *preference : MtuPreference::ALLMTUPREFERENCES())
        m_ui.mtuComboBox->addItem(preference->displayName(), QVariant::fromValue(preference));
    m_ui.mtuComboBox->setCurrentText(mtu->displayName());
    // An MTU of zero or below shows as an empty field.
    showMtu(*mtu);
}

void NetworkSettingsTab::save(Settings &settings)
{
    // The preference is read back from the item data stored in load.
    settings.setRecoverDNSStackOnStart(m_ui.recoverDNSStackOnStart->currentData().value<DnsRecoveryPreference>());

    settings.setPreventWebRtcLeak(m_ui.preventWebRtcLeak->isChecked());
    settings.setPreventIPv6Leak(m_ui.preventIPv6Leak->isChecked());
    settings.setSeamlessReconnect(m_ui.seamlessReconnect->isChecked());
    settings.setBlockInternetWhenNotConnected(m_ui.blockInternetWhenNotConnected->isChecked());
    settings.setInternetKillSwitch(m_ui.internetKillSwitch->isChecked());
    settings.setRemoveInternetKillSwitchOnClose(m_ui.removeIKSonClose->isChecked());

    // Only interfaces listed at load are set or cleared; stored choices for others stay as they
    // were.
    for (const NetworkInterface &networkInterface : qAsConst(m_allInterfaces)) {
        if (m_killSwitchInterfaces.contains(networkInterface))
            settings.setInternetKillSwitchInterface(networkInterface);
        else
            settings.clearInternetKillSwitchInterface(networkInterface);
    }

    // The list is saved along with the actions, since custom actions refer to its entries.
    settings.setCustomDNS(m_dnsList);
    settings.setDnsPreferenceActionOnStart(dnsActionOf(*m_ui.onStartDnsComboBox));
    settings.setDnsPreferenceActionBeforeConnect(dnsActionOf(*m_ui.beforeConnectDnsComboBox));
    settings.setDnsPreferenceActionAfterConnect(dnsActionOf(*m_ui.afterConnectDnsComboBox));
    settings.setRefreshDNSCache(m_ui.refreshDNSCache->isChecked());
    settings.setLookupHostnameBeforeConnecting(m_ui.lookupHostnameBeforeConnecting->isChecked());

    // Any text other than "1.2" or "1.0" leaves the stored version unchanged.
    const QString tls = m_ui.tlsMinimumVersionComboBox->currentText();
    if (tls == QLatin1String("1.2"))
        settings.setTlsMinimumVersion(Settings::TLS_1_2);
    else if (tls == QLatin1String("1.0"))
        settings.setTlsMinimumVersion(Settings::TLS_1_0);

    // With no preference stored on the current item, the MTU setting is left alone.
    if (MtuPreference *mtu = chosenMtu()) {
        // A typed value is applied only when the field accepts it, and only through
        // setMtuIfCustom.
        if (m_ui.mtuLineEdit->hasAcceptableInput())
            mtu->setMtuIfCustom(m_ui.mtuLineEdit->text().toInt());
        settings.setMtuPreference(mtu);
    }
}

QList<DnsListEntry> NetworkSettingsTab::dnsEntriesInUse() const
{
    // One entry per combo, in the order on start, before connect, after connect.
    return {dnsActionOf(*m_ui.onStartDnsComboBox).getDnsListEntry(),
            dnsActionOf(*m_ui.beforeConnectDnsComboBox).getDnsListEntry(),
            dnsActionOf(*m_ui.afterConnectDnsComboBox).getDnsListEntry()};
}

void NetworkSettingsTab::refreshDnsPreferenceComboBoxes()
{
    // Each combo's data is taken before clear(), which drops it.
    QComboBox *const combos[] = {m_ui.onStartDnsComboBox, m_ui.beforeConnectDnsComboBox, m_ui.afterConnectDnsComboBox};
    QVariantList chosen;
    for (QComboBox *combo : combos) {
        chosen << combo->currentData();
        combo->clear();
        // Every combo starts with None, so it always has at least one item.
        combo->addItem(DnsPreferenceAction::getDnsPreferenceActionNone().getDisplayName(),
                       QVariant::fromValue(DnsPreferenceAction::getDnsPreferenceActionNone()));
    }
    // Pushed, VPN and ad-blocking DNS are offered only after connecting.
    for (const DnsPreferenceAction &action :
         {DnsPreferenceAction::getDnsPreferenceActionPushed(), DnsPreferenceAction::getDnsPreferenceActionVpn(),
          DnsPreferenceAction::getDnsPreferenceActionAdBlocking()})
        m_ui.afterConnectDnsComboBox->addItem(action.getDisplayName(), QVariant::fromValue(action));
    // Each custom entry becomes an action in all three combos.
    for (const DnsListEntry &entry : qAsConst(m_dnsList)) {
        const DnsPreferenceAction action = DnsPreferenceAction::getDnsPreferenceActionCustom(entry);
        for (QComboBox *combo : combos)
            combo->addItem(action.getDisplayName(), QVariant::fromValue(action));
    }
    // By the action itself, not by its name: a custom entry may be named like
    // a built-in action.
    for (int i = 0; i < 3; ++i)
        setCurrentItemByDataOrFirstEntry(combos[i], chosen.at(i));
}

void NetworkSettingsTab::showMtu(const MtuPreference &mtu)
{
    // An MTU of zero or below shows as an empty field, for example for a preference with no fixed
    // value.
    m_ui.mtuLineEdit->setText(mtu.getMtu() > 0 ? QString::number(mtu.getMtu()) : QString());
}

MtuPreference *NetworkSettingsTab::chosenMtu() const
{
    // This is the pointer stored in load; it is null if the current item has no such data.
    return m_ui.mtuComboBox->currentData().value<MtuPreference *>();
}
