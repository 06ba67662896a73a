/*
 * Works out the tray's whole look as one comparable value from the session, its phase and the
 * stored default site. The `of` factory picks one of four cases in a fixed order: a held end, then
 * nothing running (or the engine exiting), then a run in progress. Only the in-progress case
 * builds a multi-line tool tip through `runningToolTip`. The constructor bounds every tool tip,
 * and `operator==` compares all five fields, so two looks match only if the icon, the text and
 * every offer match.
 */
#include "gui/TrayLook.h"

#include "catalogue/ConnectionSessionModel.h"
#include "catalogue/CountryCode.h"
#include "core/OpenVpnGenericState.h"
#include "gui/ToolTipText.h"
#include "prefs/Settings.h"

const QString TrayLook::DISCONNECTED_IMAGE = QStringLiteral(":/images/trayicon-disconnected.png");
const QString TrayLook::CONNECTING_IMAGE = QStringLiteral(":/images/trayicon-connecting.png");
const QString TrayLook::CONNECTED_IMAGE = QStringLiteral(":/images/trayicon.png");
const QString TrayLook::HELD_IMAGE = QStringLiteral(":/images/trayicon-held.png");

// Bounding happens here once, so every look, and every comparison between looks, sees the already
// bounded text.
TrayLook::TrayLook(const QString &image, const QString &toolTip, bool offersStart, bool offersConnect,
                   bool offersDisconnect)
    : m_image(image)
    , m_toolTip(ToolTipText::bounded(toolTip))
    , m_offersStart(offersStart)
    , m_offersConnect(offersConnect)
    , m_offersDisconnect(offersDisconnect)
{
}

TrayLook TrayLook::of(const ConnectionSessionModel &session)
{
    const ConnectionPhase &phase = session.phase();
    // Checked before activity, so a held end wins even while the session still counts as active;
    // Start, Connect and Disconnect are all offered.
    if (phase.isHeld()) {
        // Disconnect and a new start give the traffic back, as the notice's answer does.
        return TrayLook(HELD_IMAGE,
                        tr("%1 - %2").arg(displayName(), ConnectionPhase::heldState()) + QLatin1Char('\n')
                            + phase.endHeadline() + QLatin1Char('\n') + session.heldWayOut(),
                        true, true, true);
    }
    // The engine's last word is its end: nothing runs that a look would show.
    const bool exiting = session.stateName() == OpenVpnGenericState::nameOf(OpenVpnState::EXITING);
    // Example: a session that never ran (not active, not ended, not exiting) shows the name alone
    // and offers Connect only if a default site is stored; after a run has ended, or once the
    // engine reports EXITING, the text says Disconnected and Connect is offered regardless.
    if (!session.isActive() || exiting) {
        // Before the first run Connect waits for a site to connect to.
        if (!session.hasEnded() && !exiting)
            return TrayLook(DISCONNECTED_IMAGE, displayName(), true, Settings().hasDefaultServerSite(), false);
        return TrayLook(DISCONNECTED_IMAGE, tr("%1 - Disconnected").arg(displayName()), true, true, false);
    }
    // An active run only offers Disconnect; until the session has a state, the tool tip is the
    // bare name.
    const bool connected = session.isConnected();
    return TrayLook(connected ? CONNECTED_IMAGE : CONNECTING_IMAGE,
                    session.hasState() ? runningToolTip(session) : displayName(), false, false, true);
}

QString TrayLook::runningToolTip(const ConnectionSessionModel &session)
{
    const VpnConnectionState &state = session.state();
    // The first line is the name and the engine's state word, then the attempt line if there is
    // one; a connected session adds the site, the traffic counts and both addresses, one per line.
    QString text = tr("%1 - %2").arg(displayName(), state.getState());
    const QString line = session.attemptLine();
    if (!line.isEmpty())
        text += QLatin1Char('\n') + line;
    if (session.isConnected()) {
        // Without a byte count the Sent and Rcvd lines still appear, with empty values.
        const std::optional<ByteCount> count = session.byteCount();
        text += tr("\n%1 - %2")
                    .arg(CountryCode::findByIsoCode(session.site().getCountryCode()).getIso3Code(),
                         shownCity(session.site()));
        text += tr("\nSent: %1").arg(count ? count->humanReadableByteCount(count->getBytesSent(), 0) : QString());
        text += tr("\nRcvd: %1").arg(count ? count->humanReadableByteCount(count->getBytesReceived(), 0) : QString());
        text += tr("\nLocal IP: %1").arg(state.getLocalIp());
        text += tr("\nRemote IP: %1").arg(state.getRemoteIp());
    }
    return text;
}

QString TrayLook::displayName()
{
    // Looked up under the "QObject" context; with no translation loaded, Qt returns the key text
    // itself.
    return QCoreApplication::translate("QObject", "APPLICATION_NAME");
}

QString TrayLook::shownCity(const HalvorixServerSite &site)
{
    const QString city = site.getCity();
    // A name of any length takes one line of the tool tip and the notification.
    return city == QLatin1String("Los Angeles (Asia Optimized)")
               ? tr("L.A.(Asia Opt.)")
               : ToolTipText::oneLine(city, ToolTipText::NAME_CHARACTERS);
}

bool TrayLook::operator==(const TrayLook &other) const
{
    // Looks with the same icon and offers but different tool tips are unequal.
    return m_image == other.m_image && m_toolTip == other.m_toolTip && m_offersStart == other.m_offersStart
           && m_offersConnect == other.m_offersConnect && m_offersDisconnect == other.m_offersDisconnect;
}
