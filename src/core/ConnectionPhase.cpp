/*
 * Turns a phase's stage, reason, cause and connected flag into the lines the frontends show and
 * the text the log reads. endHeadline and heldLine fall back to the engine having stopped when no
 * cause is stored. retryLine falls back to what the client itself asked for. attemptLine picks the
 * connected caveat, the retry line or the VPN state's own line. Equality compares every field, the
 * notice id and the entry time included, so two phases that differ only in since are unequal.
 */
#include "core/ConnectionPhase.h"

#include "core/OpenVpnGenericState.h"
#include "core/VpnConnectionState.h"

#include <QLocale>

namespace {
// The trailing "?" covers a value outside the enum, which a switch over an enum class can still be
// given through a cast.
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

// None maps to the empty string, but toString skips None before it calls this.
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
                                 quint64 noticeId, const QDateTime &since)
    : m_stage(stage)
    , m_reason(reason)
    , m_cause(cause)
    , m_hasConnected(hasConnected)
    , m_noticeId(noticeId)
    , m_since(since)
{
}

bool ConnectionPhase::isRunning() const
{
    // Idle, Ending and Held all count as not running, so this turns false as soon as an end
    // begins.
    return m_stage == Stage::Starting || m_stage == Stage::Connected || m_stage == Stage::Reconnecting;
}

ConnectionFailure ConnectionPhase::clientsRequest() const
{
    // Both tests need Reconnecting and differ only in the reason, so at most one of them matches.
    if (hasNetworkChanged())
        return ConnectionFailure(QLatin1String(ConnectionFailure::NETWORK_CHANGED));
    if (isNewLogin())
        return ConnectionFailure(QLatin1String(ConnectionFailure::NEW_LOGIN));
    return ConnectionFailure();
}

QString ConnectionPhase::endHeadline() const
{
    const ConnectionFailure cause = endCause(m_cause);
    // Example: with a null cause and m_hasConnected true, the headline is ENGINE_STOPPED's
    // endMessage; before any connection it is that cause's stopMessage.
    return m_hasConnected ? cause.endMessage() : cause.stopMessage();
}

QString ConnectionPhase::heldState()
{
    return tr("Traffic held");
}

QString ConnectionPhase::heldLine() const
{
    // Only a held phase gives a menu line; every other stage gives an empty string, so callers can
    // test isEmpty.
    if (!isHeld())
        return QString();
    return tr("%1 \u2014 %2").arg(heldState(), endHeadline());
}

QString ConnectionPhase::heldWayOut(WayOut wayOut)
{
    if (wayOut == WayOut::AnswerOnly)
        return tr("No traffic leaves outside the VPN until you answer the notice.");
    return tr("No traffic leaves outside the VPN until you answer the notice, disconnect or connect again.");
}

QString ConnectionPhase::heldNoticeDetail(WayOut wayOut, const QString &connectionInfo)
{
    const QString way = heldWayOut(wayOut);
    // The description follows after a blank line; without one, the way out stands alone.
    return connectionInfo.isEmpty() ? way : way + QStringLiteral("\n\n") + connectionInfo;
}

QString ConnectionPhase::retryLine() const
{
    // A new login says what it is until an attempt of it fails.
    const ConnectionFailure why = m_cause.isNull() && isNewLogin() ? clientsRequest() : m_cause;
    // Empty outside Reconnecting, or when there is neither a cause nor a new login. For example,
    // NetworkChanged with a null cause gives no line here, though clientsRequest would name it.
    if (m_stage != Stage::Reconnecting || why.isNull())
        return QString();
    // Only the time of m_since is shown, in the locale's short format; the date is dropped.
    const QString since = QLocale().toString(m_since.time(), QLocale::ShortFormat);
    // A run that never connected has nothing to reconnect: its engine tries again.
    if (!m_hasConnected)
        return tr("Trying again since %1: %2.").arg(since, why.sentenceWithoutStop());
    return tr("Reconnecting since %1: %2.").arg(since, why.sentenceWithoutStop());
}

QString ConnectionPhase::attemptLine(const VpnConnectionState &state) const
{
    // Connected, what keeps the tunnel from carrying all the same.
    if (state.getState() == OpenVpnGenericState::nameOf(OpenVpnState::CONNECTED))
        return m_stage != Stage::Connected || m_cause.isNull()
                   ? QString()
                   : tr("Connected, but %1.").arg(m_cause.sentenceWithoutStop());
    const QString retry = retryLine();
    // Falls back to the state's own line whenever no retry line applies.
    return retry.isEmpty() ? state.attemptLine() : retry;
}

QString ConnectionPhase::toString() const
{
    // The log form is the stage, then the reason in parentheses, then the cause, e.g.
    // "reconnecting (the network changed): " followed by the cause.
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
           && m_hasConnected == other.m_hasConnected && m_noticeId == other.m_noticeId && m_since == other.m_since;
}
