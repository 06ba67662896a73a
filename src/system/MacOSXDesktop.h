#pragma once

#include "system/Desktop.h"

#include <QByteArray>
#include <QScopedPointer>

class SystemInfoCollection;

// The client's place on macOS's desktop: its login item through AppleScript,
// its Dock icon, and the machine's description from the system's programs.
class MacOSXDesktop : public Desktop
{
public:
    MacOSXDesktop();
    ~MacOSXDesktop() override;

    void printSystemInfo() override;
    bool supportsAutostart() override { return true; }
    void addLoginItem() override;
    void removeLoginItem() override;
    bool isLoginItem() override;
    void showDockIcon() override;
    void hideDockIcon() override;

    enum class LoginItemScript { Add, Remove, List };
    // The AppleScript text of a login-item operation for the application
    // `name` whose executable lies in `applicationDir`.
    static QString loginItemScript(LoginItemScript kind, const QString &name, const QString &applicationDir);
    // Whether the login-item names that the List script printed hold `name`
    // as a whole name.
    static bool listsLoginItem(const QByteArray &output, const QString &name);

private:
    QByteArray runOsascript(LoginItemScript kind, bool wantOutput);

    QScopedPointer<SystemInfoCollection> m_systemInfo;
};
