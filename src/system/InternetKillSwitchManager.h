#pragma once

class NetworkServices;
class Settings;

// Brings back the network services that the internet kill switch disabled;
// at the run's end too, when the preferences ask for it on close.
class InternetKillSwitchManager
{
public:
    explicit InternetKillSwitchManager(NetworkServices &services);

    InternetKillSwitchManager(const InternetKillSwitchManager &) = delete;
    InternetKillSwitchManager &operator=(const InternetKillSwitchManager &) = delete;

    // Enables every recorded service in record order, then empties the record.
    static void enableInterfaces(NetworkServices &services, Settings &settings);
    // A step of the run's end: enables the recorded services when the
    // preferences ask for it on close.
    void close();

private:
    NetworkServices &m_services;
};
