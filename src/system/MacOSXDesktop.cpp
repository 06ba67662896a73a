/*
 * Carries out the desktop role on macOS. A login-item operation builds an AppleScript line and
 * runs it through osascript; for a listing it matches the printed names. The Dock icon goes
 * through a temporary DockIconManager. The system description comes from one SystemInfoCollection,
 * made on first use.
 */
#include "system/MacOSXDesktop.h"

#include "system/AppleScriptString.h"
#include "system/DockIconManager.h"
#include "system/SystemInfoCollection.h"
#include "system/SystemLogging.h"
#include "system/SystemPrograms.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>

namespace {

constexpr int OsascriptTimeoutMs = 30000;

} // namespace

MacOSXDesktop::MacOSXDesktop() = default;

MacOSXDesktop::~MacOSXDesktop() = default;

void MacOSXDesktop::printSystemInfo()
{
    // Made once and kept, so later calls start the same collection again.
    if (!m_systemInfo)
        m_systemInfo.reset(new SystemInfoCollection);
    m_systemInfo->start();
}

QString MacOSXDesktop::loginItemScript(LoginItemScript kind, const QString &name, const QString &applicationDir)
{
    // The names are quoted as AppleScript strings: a bundle path holding a
    // quote would otherwise end the literal or add code to the script.
    const QString prefix = QStringLiteral("tell application \"System Events\" to ");
    switch (kind) {
    case LoginItemScript::Add:
        return prefix
               + QStringLiteral("make login item at end with properties {name:%1,path:%2,hidden:false}")
                     .arg(AppleScriptString::quoted(name),
                          AppleScriptString::quoted(applicationDir + QStringLiteral("/../../")));
    case LoginItemScript::Remove:
        return prefix + QStringLiteral("delete login item %1").arg(AppleScriptString::quoted(name));
    // List leaves the switch, and the statement after it builds the listing script.
    case LoginItemScript::List: break;
    }
    return prefix + QStringLiteral("get the name of every login item");
}

bool MacOSXDesktop::listsLoginItem(const QByteArray &output, const QString &name)
{
    QByteArray text = output;
    // The output is cut at its first NUL byte, if any, before it is decoded.
    const int nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    // AppleScript prints a list as its items joined by ", ".
    const QStringList names = QString::fromUtf8(text).trimmed().split(QStringLiteral(", "));
    return names.contains(name);
}

QByteArray MacOSXDesktop::runOsascript(LoginItemScript kind, bool wantOutput)
{
    const QString program = SystemPrograms::osascript();
    const QStringList arguments {QStringLiteral("-e"), loginItemScript(kind, QCoreApplication::applicationName(),
                                                                       QCoreApplication::applicationDirPath())};
    qCDebug(lcSystem) << "Invoking " << program << arguments;
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(OsascriptTimeoutMs);
    // The output is read only when asked for and when the run ended in time. A timeout or a failed
    // start gives empty bytes, which isLoginItem reads as not listed.
    return wantOutput && finished ? process.readAllStandardOutput() : QByteArray();
}

void MacOSXDesktop::addLoginItem()
{
    runOsascript(LoginItemScript::Add, false);
}

void MacOSXDesktop::removeLoginItem()
{
    runOsascript(LoginItemScript::Remove, false);
}

bool MacOSXDesktop::isLoginItem()
{
    return listsLoginItem(runOsascript(LoginItemScript::List, true), QCoreApplication::applicationName());
}

void MacOSXDesktop::showDockIcon()
{
    const int32_t result = DockIconManager().showDockIcon();
    // A non-zero result is only logged; the caller is not told.
    if (result != 0)
        qCDebug(lcSystem).noquote() << "Warning: DockIconManager.showDockIcon() result = " + QString::number(result);
}

void MacOSXDesktop::hideDockIcon()
{
    DockIconManager().hideDockIcon();
}
