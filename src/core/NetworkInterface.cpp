#include "core/NetworkInterface.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace {
// Only the first placeholder of the key's form is filled: stored files hold
// keys that end in the literal ".%2", so it has to stay part of the key. A
// name with a slash makes a key that QSettings splits into groups; every
// version of the client reads it in that form, and allKeys() finds it.
const QString KEY_PREFIX = QStringLiteral("internet-kill-switch-interface.");
const QString KEY_SUFFIX = QStringLiteral(".%2");
// The form an earlier build wrote for a name with a slash, percent-encoded
// under a prefix of its own: still read, and gone at the record's next change.
const QString ESCAPED_KEY_PREFIX = QStringLiteral("internet-kill-switch-interface-escaped.");
const QChar SLASH = QLatin1Char('/');

bool isRecordKey(const QString &key)
{
    return (key.startsWith(KEY_PREFIX) || key.startsWith(ESCAPED_KEY_PREFIX)) && key.endsWith(KEY_SUFFIX);
}
} // namespace

QString NetworkInterface::killSwitchKey() const
{
    return KEY_PREFIX + m_name + KEY_SUFFIX;
}

QString NetworkInterface::escapedKillSwitchKey() const
{
    QString escaped = m_name;
    escaped.replace(QLatin1Char('%'), QLatin1String("%25")).replace(SLASH, QLatin1String("%2F"));
    return ESCAPED_KEY_PREFIX + escaped + KEY_SUFFIX;
}

void NetworkInterface::writeTo(QSettings &settings) const
{
    settings.setValue(killSwitchKey(), true);
    removeEscapedRecord(settings);
}

void NetworkInterface::removeFrom(QSettings &settings) const
{
    settings.remove(killSwitchKey());
    removeEscapedRecord(settings);
}

bool NetworkInterface::isInternetKillSwitchInterface(const QSettings &settings) const
{
    return settings.value(killSwitchKey(), false).toBool()
           || (m_name.contains(SLASH) && settings.value(escapedKillSwitchKey(), false).toBool());
}

void NetworkInterface::removeEscapedRecord(QSettings &settings) const
{
    if (m_name.contains(SLASH))
        settings.remove(escapedKillSwitchKey());
}

bool NetworkInterface::anyInternetKillSwitchInterface(const QSettings &settings)
{
    // Every key of the group, those split into groups included.
    const QStringList keys = settings.allKeys();
    return std::any_of(keys.cbegin(), keys.cend(), [&settings](const QString &key) {
        return isRecordKey(key) && settings.value(key, false).toBool();
    });
}
