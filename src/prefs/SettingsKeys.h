#pragma once

#include <QString>

// The keys and values that more than one of Settings' source files uses, and
// the built-in server site, which the server-site model's default rule falls
// back on; only those files include this header.
namespace SettingsKeys {
inline const char *const KEY_SETTING_VERSION = "settingVersion";
inline const char *const KEY_DNS_STACK = "dns/current-dns-stack";
inline const char *const KEY_PINNED_HOST_ROUTES = "routes/pinned-hosts";
inline const char *const KEY_PROTECTIVE_ROUTES = "routes/protective";
inline const char *const KEY_STARTED_PROGRAMS = "processes/started";
inline const QString DEFAULT_SERVER_SITE = QStringLiteral("USA-Dallas");
} // namespace SettingsKeys
