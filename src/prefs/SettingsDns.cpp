/*
 * Keeps the DNS state of runs, the user's name-server entries and the three DNS actions, all
 * outside the group "preferences". Each accessor leaves that group, works at the top level, in an
 * array or in group "dns", and enters "preferences" again before it returns, so the accessor
 * stands there between calls. Const readers move through readPosition().
 */
#include "prefs/Settings.h"

#include "prefs/DnsList.h"
#include "prefs/DnsPreferenceAction.h"
#include "prefs/DnsRecoveryPreference.h"
#include "prefs/SettingsKeys.h"

#include <QHostAddress>

namespace {
using SettingsKeys::KEY_DNS_STACK;
using SettingsKeys::KEY_PINNED_HOST_ROUTES;
using SettingsKeys::KEY_PROTECTIVE_ROUTES;
using SettingsKeys::KEY_STARTED_PROGRAMS;

const QString KEY_CUSTOM_DNS = QStringLiteral("dns/custom-dns");
const QString DNS_GROUP = QStringLiteral("dns");
const QString STAGE_ONSTART = QStringLiteral("dns-action-onstart");
const QString STAGE_BEFORECONNECT = QStringLiteral("dns-action-beforeconnect");
const QString STAGE_AFTERCONNECT = QStringLiteral("dns-action-afterconnect");
} // namespace

// DNS state kept across runs.

DnsRecoveryPreference Settings::recoverDNSStackOnStart() const
{
    leaveGroup();
    // It is read with the accessor at the top level, so its keys resolve there.
    const DnsRecoveryPreference preference = DnsRecoveryPreference::readFrom(*this);
    enterGroup();
    return preference;
}

void Settings::setRecoverDNSStackOnStart(const DnsRecoveryPreference &preference)
{
    leaveGroup();
    preference.writeTo(*this);
    enterGroup();
}

QStringList Settings::getDnsStackNames()
{
    // An absent key gives an empty list.
    return topLevelValue(QLatin1String(KEY_DNS_STACK)).toStringList();
}

void Settings::setDnsStackNames(const QStringList &names)
{
    // Goes through storeAt: an empty list removes the key, so clearing the names leaves nothing in
    // the file.
    setTopLevelValue(QLatin1String(KEY_DNS_STACK), names);
}

QStringList Settings::pinnedHostRoutes()
{
    return topLevelValue(QLatin1String(KEY_PINNED_HOST_ROUTES)).toStringList();
}

void Settings::setPinnedHostRoutes(const QStringList &hosts)
{
    setTopLevelValue(QLatin1String(KEY_PINNED_HOST_ROUTES), hosts);
}

QStringList Settings::protectiveRoutes()
{
    return topLevelValue(QLatin1String(KEY_PROTECTIVE_ROUTES)).toStringList();
}

void Settings::setProtectiveRoutes(const QStringList &sets)
{
    setTopLevelValue(QLatin1String(KEY_PROTECTIVE_ROUTES), sets);
}

QStringList Settings::startedPrograms()
{
    return topLevelValue(QLatin1String(KEY_STARTED_PROGRAMS)).toStringList();
}

void Settings::setStartedPrograms(const QStringList &programs)
{
    setTopLevelValue(QLatin1String(KEY_STARTED_PROGRAMS), programs);
}

// Name-server entries.

DnsList Settings::getCustomDNS() const
{
    leaveGroup();
    DnsList list;
    // The count is the array's stored size, zero when none was written, which leaves only the
    // built-in entries.
    const int count = readPosition().beginReadArray(KEY_CUSTOM_DNS);
    for (int i = 0; i < count; ++i) {
        readPosition().setArrayIndex(i);
        // Keys resolve inside element i; an empty address text gives a null QHostAddress, and
        // every stored entry comes back editable.
        list << DnsListEntry(text("name"), QHostAddress(text("dns1")), QHostAddress(text("dns2")), true);
    }
    readPosition().endArray();
    enterGroup();
    // Built-in entries are added after reading and never come from the file, since setCustomDNS
    // stores only editable entries.
    list.addHardCodedEntries();
    return list;
}

void Settings::setCustomDNS(const DnsList &list)
{
    leaveGroup();
    // Clear first, so no entry of a longer old array survives.
    clearTopLevelGroup(KEY_CUSTOM_DNS);
    beginWriteArray(KEY_CUSTOM_DNS);
    // Indices count only the stored entries: for [built-in, A, B], A goes to 0, B to 1, and the
    // array size written is 2.
    int index = 0;
    for (const DnsListEntry &entry : list) {
        if (!entry.isEditable())
            continue;
        setArrayIndex(index++);
        store("name", entry.getName());
        // An unset address is stored as an empty text.
        store("dns1", entry.getDns1().toString());
        store("dns2", entry.getDns2().toString());
    }
    endArray();
    enterGroup();
}

// DNS actions.

DnsPreferenceAction Settings::readDnsAction(const QString &stage) const
{
    leaveGroup();
    readPosition().beginGroup(DNS_GROUP);
    // The action is read with the accessor in group "dns", next to the other two stages.
    const DnsPreferenceAction action = DnsPreferenceAction::readFrom(readPosition(), stage);
    readPosition().endGroup();
    enterGroup();
    return action;
}

void Settings::writeDnsAction(const DnsPreferenceAction &action, const QString &stage)
{
    leaveGroup();
    beginGroup(DNS_GROUP);
    // Written in the same group the reader enters, so a stage written here is read back by
    // readDnsAction.
    action.writeTo(*this, stage);
    endGroup();
    enterGroup();
}

DnsPreferenceAction Settings::getDnsPreferenceActionOnStart() const
{
    return readDnsAction(STAGE_ONSTART);
}
DnsPreferenceAction Settings::getDnsPreferenceActionBeforeConnect() const
{
    return readDnsAction(STAGE_BEFORECONNECT);
}
DnsPreferenceAction Settings::getDnsPreferenceActionAfterConnect() const
{
    return readDnsAction(STAGE_AFTERCONNECT);
}
void Settings::setDnsPreferenceActionOnStart(const DnsPreferenceAction &a)
{
    writeDnsAction(a, STAGE_ONSTART);
}
void Settings::setDnsPreferenceActionBeforeConnect(const DnsPreferenceAction &a)
{
    writeDnsAction(a, STAGE_BEFORECONNECT);
}
void Settings::setDnsPreferenceActionAfterConnect(const DnsPreferenceAction &a)
{
    writeDnsAction(a, STAGE_AFTERCONNECT);
}
