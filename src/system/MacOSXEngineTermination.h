#pragma once

#include "system/EngineTermination.h"

#include <QSharedPointer>

class HelperSession;
class OpenVpnLifeCycleHandler;

// macOS's engines end through the client's termination handler and, when a
// run left one, through the helper.
class MacOSXEngineTermination : public EngineTermination
{
public:
    explicit MacOSXEngineTermination(HelperSession &session);

    void installSigTermHandler() override;
    void addSigTermHandler(HandlerList &list) override;
    void endLeftEngine(qint64 pid, quint64 started) override;

private:
    HelperSession &m_session;
    // The engine's termination handler that connections get: inert until
    // installSigTermHandler.
    QSharedPointer<OpenVpnLifeCycleHandler> m_sigTermHandler;
};
