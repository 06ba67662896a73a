#pragma once

#include "catalogue/HalvorixServerSite.h"
#include "core/ConnectionPhase.h"
#include "core/ErrorMessage.h"
#include "core/GeoLocation.h"
#include "core/NullVpnFrontend.h"
#include "core/VpnConnectionState.h"

#include <QObject>
#include <QSharedPointer>

#include <optional>

class ConnectionParameters;

// The running connection as the windows and the tray show it, held once for
// all of them: what the latest start connects with, the latest state the
// engine reported (its public-IP detection included), the connection's phase
// with, while an end holds the traffic, the notice whose answer gives it back,
// the ways out of such an end its user can reach, and the own location the
// map draws the connection from. As a frontend it hears the starts, the
// states, the phases and the notices; every reader hears of each change from
// it, once it holds it, wherever the dispatcher has it among the frontends,
// and a reader made later reads what it holds.
class ConnectionSessionModel : public QObject, public NullVpnFrontend
{
    Q_OBJECT

public:
    // The run starts from the own location the preferences store.
    explicit ConnectionSessionModel(const GeoLocation &ownLocation = GeoLocation(), QObject *parent = nullptr);

    // Of the latest start, or of the latest state that named some; null before.
    QSharedPointer<ConnectionParameters> parameters() const { return m_parameters; }
    // The site of those parameters; the empty site before.
    const HalvorixServerSite &site() const { return m_site; }
    // The latest state update, of whatever kind; one of no connection before.
    const VpnConnectionState &state() const { return m_state; }
    const ConnectionPhase &phase() const { return m_phase; }
    // While the phase is held and its notice has come, unanswered: that
    // notice, its detail naming the ways out the user can reach.
    std::optional<ErrorMessage> heldNotice() const;
    // That event is the notice of the held end the phase is in.
    bool isHeldNotice(quint64 eventId) const { return m_phase.isHeld() && eventId == m_phase.noticeId(); }
    // The way out of a held end, in the words every place that tells it uses.
    QString heldWayOut() const { return ConnectionPhase::heldWayOut(m_wayOut); }
    const GeoLocation &ownLocation() const { return m_ownLocation; }
    // Both coordinates set, as the preferences count a stored location.
    bool hasOwnLocation() const;

    void onVpnStartupProgress(const VpnStartupProgress &progress) override;
    void onUpdateState(const VpnConnectionState &state) override;
    void onConnectionPhase(const ConnectionPhase &phase) override;
    void onReceiveFatalErrorMessage(const ErrorMessage &message) override;
    void onEventClosed(quint64 eventId) override;

public slots:
    // A look-up found where the user is.
    void setOwnLocation(const GeoLocation &location);
    // Which ways out of a held end the user can reach while its notice is up,
    // as the run's frontends stand; the answer alone until told otherwise.
    void setWayOut(ConnectionPhase::WayOut wayOut);

signals:
    // A start named its parameters (the same ones again included: each start
    // sets the pages up anew), or a state named others than those held; the
    // site is theirs.
    void parametersChanged();
    // Each state update, of whatever kind; after parametersChanged when the
    // state named new parameters.
    void stateChanged();
    // Each change of the phase.
    void phaseChanged();
    // The held end's notice came: heldNotice() holds it.
    void heldNoticeCame();
    // The phase left the held end of that notice (it was answered, or the
    // user disconnected or connected again): its presentations close. After
    // phaseChanged.
    void holdReleased(quint64 noticeId);
    void ownLocationChanged();
    // The ways out the user can reach changed: heldWayOut() and the held
    // notice's detail say so.
    void wayOutChanged();

private:
    // Whether they are others than those held; null ones are not taken.
    bool takeParameters(const QSharedPointer<ConnectionParameters> &parameters);

    QSharedPointer<ConnectionParameters> m_parameters;
    HalvorixServerSite m_site;
    VpnConnectionState m_state {QSharedPointer<ConnectionParameters>()};
    ConnectionPhase m_phase;
    // As the backend told it.
    std::optional<ErrorMessage> m_heldNotice;
    ConnectionPhase::WayOut m_wayOut = ConnectionPhase::WayOut::AnswerOnly;
    GeoLocation m_ownLocation;
};
