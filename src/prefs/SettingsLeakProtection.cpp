/*
 * Reads and writes the leak-protection and kill-switch preferences of Settings, each a key whose
 * default is given in its call to flag, text or textList and which is written with store. Two
 * answers combine a preference with the switch it depends on: blocking the internet while not
 * connected needs seamless reconnect, and removing the kill switch on close needs the kill switch
 * itself. The choice of enabling interfaces on connect is kept as one of the strings "ask",
 * "enable" or "noop". Per-interface kill-switch state is handed to NetworkInterface, which reads
 * and writes this same Settings object.
 */
#include "prefs/Settings.h"

#include "core/NetworkInterface.h"
#include "prefs/PrefsLogging.h"

#include <QDebug>

namespace {
// Named constants because the getter and setter must use the same key, and the key's text does not
// match the method names.
const char *const KEY_BLOCK_INTERNET = "block-internet-when-not-connected";
const char *const KEY_REMOVE_IKS_ON_CLOSE = "remove-internet-kill-switch-on-close";
} // namespace

// Leak protection and kill switches.

bool Settings::preventWebRtcLeak() const
{
    // Off until the user stores a value.
    return flag("prevent-web-rtc-leak", false);
}
void Settings::setPreventWebRtcLeak(bool v)
{
    store("prevent-web-rtc-leak", v);
}
bool Settings::preventIPv6Leak() const
{
    // On unless the user has turned it off.
    return flag("prevent-ipv6-leak", true);
}
void Settings::setPreventIPv6Leak(bool v)
{
    store("prevent-ipv6-leak", v);
}
bool Settings::blockOutsideDns() const
{
    return flag("block-outside-dns", true);
}
void Settings::setBlockOutsideDns(bool v)
{
    store("block-outside-dns", v);
}
bool Settings::seamlessReconnect() const
{
    // Seamless reconnect is kept under the key "manage-routes-in-house"; renaming the key would
    // lose the value users have saved.
    return flag("manage-routes-in-house", true);
}
void Settings::setSeamlessReconnect(bool v)
{
    store("manage-routes-in-house", v);
}
bool Settings::isBlockInternetWhenNotConnectedSetInPreference() const
{
    return flag(KEY_BLOCK_INTERNET, false);
}
void Settings::setBlockInternetWhenNotConnected(bool v)
{
    store(KEY_BLOCK_INTERNET, v);
}
// Callers that act on the setting should ask here rather than the raw getter: a stored true still
// yields false while seamless reconnect is off.
bool Settings::shouldBlockInternetWhenNotConnected() const
{
    return seamlessReconnect() && isBlockInternetWhenNotConnectedSetInPreference();
}
bool Settings::armKillswitchAfterFirstConnection() const
{
    return flag("arm-killswitch-after-first-connection", true);
}
void Settings::setArmKillswitchAfterFirstConnection(bool v)
{
    store("arm-killswitch-after-first-connection", v);
}
bool Settings::internetKillSwitch() const
{
    return flag("internet-kill-switch", false);
}
void Settings::setInternetKillSwitch(bool v)
{
    store("internet-kill-switch", v);
}
bool Settings::isRemoveInternetKillSwitchOnCloseSetInPreference() const
{
    return flag(KEY_REMOVE_IKS_ON_CLOSE, false);
}
void Settings::setRemoveInternetKillSwitchOnClose(bool v)
{
    store(KEY_REMOVE_IKS_ON_CLOSE, v);
}
bool Settings::shouldRemoveInternetKillSwitchOnClose() const
{
    // True only when both are set: with the kill switch off, a stored preference of true yields
    // false.
    return internetKillSwitch() && isRemoveInternetKillSwitchOnCloseSetInPreference();
}

// Returns ASK when the key is absent, and also for any unknown stored string, including an empty
// one; only the unknown case is logged.
Settings::IksSettings Settings::iksEnableOnConnect() const
{
    const QString stored = text("enable-interfaces-on-connect", QStringLiteral("ask"));
    if (stored == QLatin1String("enable"))
        return ENABLE;
    if (stored == QLatin1String("noop"))
        return NOOP;
    if (stored != QLatin1String("ask"))
        qCDebug(lcPrefs) << "Settings::IksSettings Settings::iksEnableOnConnect()"
                         << "Unexpected switch value: " << stored;
    return ASK;
}

void Settings::setIksEnableOnConnect(IksSettings v)
{
    // ASK and any other value are written as "ask", which the reader maps back to ASK.
    QString stored = QStringLiteral("ask");
    if (v == ENABLE)
        stored = QStringLiteral("enable");
    else if (v == NOOP)
        stored = QStringLiteral("noop");
    store("enable-interfaces-on-connect", stored);
}

QStringList Settings::internetKillSwitchDisabledInterfaces() const
{
    return textList("internet-kill-switch-disabled-interfaces");
}
void Settings::setInternetKillSwitchDisabledInterfaces(const QStringList &v)
{
    store("internet-kill-switch-disabled-interfaces", v);
}

bool Settings::isInternetKillSwitchInterface(const NetworkInterface &networkInterface) const
{
    // The interface decides from this Settings object, so the rule for what counts lives in
    // NetworkInterface.
    return networkInterface.isInternetKillSwitchInterface(*this);
}

bool Settings::hasInternetKillSwitchInterfaces() const
{
    return NetworkInterface::anyInternetKillSwitchInterface(*this);
}

void Settings::setInternetKillSwitchInterface(const NetworkInterface &networkInterface)
{
    networkInterface.writeTo(*this);
}

void Settings::clearInternetKillSwitchInterface(const NetworkInterface &networkInterface)
{
    networkInterface.removeFrom(*this);
}
