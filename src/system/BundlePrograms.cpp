/*
 * Finds the bundle's helper programs beside the running client and names them as the system names
 * a running executable, so a process path can be matched against them. Paths are recomputed on
 * every call from the application folder, and a file that does not exist canonicalizes to an empty
 * string.
 */
#include "system/BundlePrograms.h"

#include "system/BundledEngines.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

BundledEngines::Files files()
{
    return BundledEngines::files(
        QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers")).toStdString());
}

// As the system names a running executable: absolute, links resolved.
QString running(const std::string &file)
{
    // canonicalFilePath returns an empty string when the file does not exist.
    return QFileInfo(QFile::decodeName(file.c_str())).canonicalFilePath();
}

bool isOneOf(const QString &executable, const std::initializer_list<std::string> &programs)
{
    for (const std::string &program : programs) {
        // Without the empty check, an empty executable would match any program missing from the
        // bundle, since both would be empty.
        if (!executable.isEmpty() && running(program) == executable)
            return true;
    }
    return false;
}

} // namespace

QString BundlePrograms::openVpnEngine()
{
    return running(files().openVpn);
}

QString BundlePrograms::openConnectEngine()
{
    return running(files().openConnect);
}

BundlePrograms::Kind BundlePrograms::kindOf(const QString &executable)
{
    const BundledEngines::Files bundle = files();
    // Engines are checked before transports; a path matching neither is Other.
    if (isOneOf(executable, {bundle.openVpn, bundle.openConnect}))
        return Kind::Engine;
    if (isOneOf(executable, {bundle.stunnel, bundle.ssLocal}))
        return Kind::Transport;
    return Kind::Other;
}
