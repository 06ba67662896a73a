#include "core/ConnectionPhase.h"

namespace {
const char *stageName(ConnectionPhase::Stage stage)
{
    switch (stage) {
    case ConnectionPhase::Stage::Idle: return "idle";
    case ConnectionPhase::Stage::Starting: return "starting";
    case ConnectionPhase::Stage::Connected: return "connected";
    case ConnectionPhase::Stage::Reconnecting: return "reconnecting";
    case ConnectionPhase::Stage::Ending: return "ending";
    case ConnectionPhase::Stage::Held: return "held";
    }
    return "?";
}

const char *reasonName(ConnectionPhase::Reason reason)
{
    switch (reason) {
    case ConnectionPhase::Reason::None: return "";
    case ConnectionPhase::Reason::Engine: return "the engine's own";
    case ConnectionPhase::Reason::NetworkChanged: return "the network changed";
    case ConnectionPhase::Reason::ServerRestarted: return "the server restarted";
    case ConnectionPhase::Reason::User: return "asked by the user";
    case ConnectionPhase::Reason::Unasked: return "not asked";
    }
    return "?";
}

// The cause an end names: the engine's last, else that it stopped.
ConnectionFailure endCause(const ConnectionFailure &cause)
{
    return cause.isNull() ? ConnectionFailure(QLatin1String(ConnectionFailure::ENGINE_STOPPED)) : cause;
}
} // namespace

ConnectionPhase::ConnectionPhase(Stage stage, Reason reason, const ConnectionFailure &cause, bool hasConnected,
                                 quint64 noticeId)
    : m_stage(stage)
    , m_reason(reason)
    , m_cause(cause)
    , m_hasConnected(hasConnected)
    , m_noticeId(noticeId)
{
}

QString ConnectionPhase::endHeadline() const
{
    const ConnectionFailure cause = endCause(m_cause);
    return m_hasConnected ? cause.endMessage() : cause.stopMessage();
}

QString ConnectionPhase::heldLine() const
{
    if (!isHeld())
        return QString();
    return tr("Traffic held: %1.").arg(endCause(m_cause).sentenceWithoutStop());
}

QString ConnectionPhase::heldWayOut()
{
    return tr("No traffic leaves outside the VPN until you answer the notice, disconnect or connect again.");
}

QString ConnectionPhase::toString() const
{
    QString text = QLatin1String(stageName(m_stage));
    if (m_reason != Reason::None)
        text += QStringLiteral(" (%1)").arg(QLatin1String(reasonName(m_reason)));
    if (!m_cause.isNull())
        text += QStringLiteral(": ") + m_cause.cause();
    return text;
}

bool ConnectionPhase::operator==(const ConnectionPhase &other) const
{
    return m_stage == other.m_stage && m_reason == other.m_reason && m_cause == other.m_cause
           && m_hasConnected == other.m_hasConnected && m_noticeId == other.m_noticeId;
}
