#include "core/NetworkInterface.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace {
const QString KEY_PREFIX = QStringLiteral("internet-kill-switch-interface.");
// Only the first placeholder of the key's form is filled: stored files hold
// keys that end in the literal ".%2", so it has to stay part of the key.
const QString KEY_SUFFIX = QStringLiteral(".%2");
} // namespace

QString NetworkInterface::killSwitchKey() const
{
    return KEY_PREFIX + m_name + KEY_SUFFIX;
}

void NetworkInterface::writeTo(QSettings &settings) const
{
    settings.setValue(killSwitchKey(), true);
}

void NetworkInterface::removeFrom(QSettings &settings) const
{
    settings.remove(killSwitchKey());
}

bool NetworkInterface::isInternetKillSwitchInterface(const QSettings &settings) const
{
    return settings.value(killSwitchKey(), false).toBool();
}

bool NetworkInterface::anyInternetKillSwitchInterface(const QSettings &settings)
{
    const QStringList keys = settings.childKeys();
    return std::any_of(keys.cbegin(), keys.cend(), [&settings](const QString &key) {
        return key.startsWith(KEY_PREFIX) && key.endsWith(KEY_SUFFIX) && settings.value(key, false).toBool();
    });
}
