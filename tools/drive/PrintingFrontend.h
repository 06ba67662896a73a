#pragma once

#include "core/ByteCount.h"
#include "core/VpnFrontend.h"

#include <QObject>

#include <optional>

class EventLog;

// The driver's frontend: prints what the backend reports as event lines and
// tells the driver about the events it acts on.
class PrintingFrontend : public QObject, public VpnFrontend
{
    Q_OBJECT

public:
    explicit PrintingFrontend(const EventLog &log);

    void onVpnStartupProgress(const VpnStartupProgress &progress) override;
    void onVpnStartupResult(const VpnStartupResult &result) override;
    void onUpdateState(const VpnConnectionState &state) override;
    void onConnectionPhase(const ConnectionPhase &phase) override;
    void onReceiveErrorMessage(const ErrorMessage &message) override;
    void onReceiveFatalErrorMessage(const ErrorMessage &message) override;
    void vpnTerminated(VpnTerminationReport report) override;
    void onEventClosed(quint64 eventId) override;
    void vpnPasswordRequest(const PasswordRequestMessage &request) override;
    void onUpdateByteCount(ByteCount byteCount) override;
    void onConnected() override;
    void onNewConfigWasDownloaded() override;
    void showFrontend() override {}
    void hideFrontend() override {}
    void toggleVisibility() override {}

    // The fatal notice shown last and not yet closed, as a box the user has
    // not answered.
    std::optional<quint64> openNotice() const { return m_openNotice; }

signals:
    // A start ended before the engine ran (aborted, or stopped by its checks).
    void startupEnded();
    void connected();
    void terminated();
    void newConfigWasDownloaded();

private:
    static QString errorText(const ErrorMessage &message);

    const EventLog &m_log;
    // The engine repeats the counts every second; a line is printed only
    // for counts that changed (the first ones too), so that the driver's own
    // output adds nothing to what a connected second costs.
    std::optional<ByteCount> m_printedBytes;
    std::optional<quint64> m_openNotice;
};
