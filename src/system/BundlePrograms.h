#pragma once

#include <QString>

// The programs of the client's bundle as the system names them running:
// their executables, links resolved, found beside the client (its Helpers
// folder). Only these does a run start and a later run end: the engines
// through the helper, as root, and the stealth transports beside them.
class BundlePrograms
{
public:
    enum class Kind { Other, Engine, Transport };

    // What the engines run as; empty where the bundle lacks one.
    static QString openVpnEngine();
    static QString openConnectEngine();
    // Which of the bundle's programs `executable` is, if any.
    static Kind kindOf(const QString &executable);
};
