#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// A ping every INTERVAL_MS to an address that only the tunnel reaches, from
// start() until stop(): how much of that time traffic crossed, as the share
// of the pings answered and the longest the pings went unanswered.
class TunnelProbe
{
public:
    static constexpr int INTERVAL_MS = 100;

    explicit TunnelProbe(const QString &address);
    ~TunnelProbe();
    TunnelProbe(const TunnelProbe &) = delete;
    TunnelProbe &operator=(const TunnelProbe &) = delete;

    // True once the first ping went out.
    bool start();
    void stop();

    // What the pings so far came to (the output read first).
    int sent();
    int answered();
    // The share of the pings answered, 0 before any was sent.
    double answeredShare();
    qint64 longestSilenceMs();

private:
    void read();

    QString m_address;
    QProcess m_ping;
    QByteArray m_output;
};
