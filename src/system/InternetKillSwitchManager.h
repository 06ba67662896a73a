#pragma once

class OsAbstraction;
class Settings;

// Brings back the network services that the internet kill switch disabled;
// on close too, when the preferences ask for it.
class InternetKillSwitchManager
{
public:
    explicit InternetKillSwitchManager(OsAbstraction &osAbstraction);
    // Closes (close()) unless that was done.
    ~InternetKillSwitchManager();

    InternetKillSwitchManager(const InternetKillSwitchManager &) = delete;
    InternetKillSwitchManager &operator=(const InternetKillSwitchManager &) = delete;

    // Enables every recorded service in record order, then empties the record.
    static void enableInterfaces(OsAbstraction &os, Settings &settings);
    // The run's end, once: enables the recorded services when the preferences
    // ask for it on close.
    void close();

private:
    OsAbstraction &m_osAbstraction;
    bool m_closed = false;
};
