#pragma once
#include "core/IpPoolInterface.h"

class Settings;

// The address the user pinned for a site. Nothing is kept: every question
// reads the preferences given anew, so a change made while connected counts
// at the next remote query.
class PinnedIpPool : public IpPoolInterface
{
public:
    PinnedIpPool(Settings &settings, const QString &siteId);

    bool hasValidIp() const override;
    QHostAddress getIp() const override;
    void shuffleIps() override;
    QString toString() const override;

private:
    Settings &m_settings;
    QString m_siteId;
};
