#include "core/NetworkInterface.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace {
const QString KEY_PREFIX = QStringLiteral("internet-kill-switch-interface.");
// A name that holds a slash: QSettings would split the key at it into
// groups, where two names ("a//b" and "a/b") may meet and no walk over the
// group's own keys finds it. Such a name is percent-encoded under a prefix
// that no plain name's key can begin with.
const QString ESCAPED_KEY_PREFIX = QStringLiteral("internet-kill-switch-interface-escaped.");
// Only the first placeholder of the key's form is filled: stored files hold
// keys that end in the literal ".%2", so it has to stay part of the key.
const QString KEY_SUFFIX = QStringLiteral(".%2");
const QChar SLASH = QLatin1Char('/');

bool isRecordKey(const QString &key)
{
    return (key.startsWith(KEY_PREFIX) || key.startsWith(ESCAPED_KEY_PREFIX)) && key.endsWith(KEY_SUFFIX);
}
} // namespace

QString NetworkInterface::killSwitchKey() const
{
    if (!m_name.contains(SLASH))
        return plainKillSwitchKey();
    QString escaped = m_name;
    escaped.replace(QLatin1Char('%'), QLatin1String("%25")).replace(SLASH, QLatin1String("%2F"));
    return ESCAPED_KEY_PREFIX + escaped + KEY_SUFFIX;
}

QString NetworkInterface::plainKillSwitchKey() const
{
    return KEY_PREFIX + m_name + KEY_SUFFIX;
}

void NetworkInterface::writeTo(QSettings &settings) const
{
    settings.setValue(killSwitchKey(), true);
    removeSplitRecord(settings);
}

void NetworkInterface::removeFrom(QSettings &settings) const
{
    settings.remove(killSwitchKey());
    removeSplitRecord(settings);
}

bool NetworkInterface::isInternetKillSwitchInterface(const QSettings &settings) const
{
    // Or a record written before names were escaped, split into groups.
    return settings.value(killSwitchKey(), false).toBool()
           || (m_name.contains(SLASH) && settings.value(plainKillSwitchKey(), false).toBool());
}

void NetworkInterface::removeSplitRecord(QSettings &settings) const
{
    if (m_name.contains(SLASH))
        settings.remove(plainKillSwitchKey());
}

bool NetworkInterface::anyInternetKillSwitchInterface(const QSettings &settings)
{
    // Every key of the group, those split into groups included.
    const QStringList keys = settings.allKeys();
    return std::any_of(keys.cbegin(), keys.cend(), [&settings](const QString &key) {
        return isRecordKey(key) && settings.value(key, false).toBool();
    });
}
