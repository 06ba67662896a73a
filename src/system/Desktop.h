#pragma once

// The client's place on the desktop: its login item, its Dock icon, and the
// machine's description in its log.
class Desktop
{
public:
    virtual ~Desktop() = default;

    // Writes the machine's description to the log, once per run, without
    // blocking; nothing while the log goes nowhere.
    virtual void printSystemInfo() = 0;

    virtual bool supportsAutostart() = 0;
    virtual void addLoginItem() = 0;
    virtual void removeLoginItem() = 0;
    virtual bool isLoginItem() = 0;

    virtual void showDockIcon();
    virtual void hideDockIcon();
};
