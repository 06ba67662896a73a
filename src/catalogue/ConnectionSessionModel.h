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
// and the own location the map draws the connection from. As a frontend it
// hears the starts, the states, the phases and the notices; every reader hears
// of each change from it, once it holds it, wherever the dispatcher has it
// among the frontends.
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
    // While the phase is held and its notice has come: that notice.
    const std::optional<ErrorMessage> &heldNotice() const { return m_heldNotice; }
    const GeoLocation &ownLocation() const { return m_ownLocation; }
    // Both coordinates set, as the preferences count a stored location.
    bool hasOwnLocation() const;

    void onVpnStartupProgress(const VpnStartupProgress &progress) override;
    void onUpdateState(const VpnConnectionState &state) override;
    void onConnectionPhase(const ConnectionPhase &phase) override;
    void onReceiveFatalErrorMessage(const ErrorMessage &message) override;

public slots:
    // A look-up found where the user is.
    void setOwnLocation(const GeoLocation &location);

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

private:
    // Whether they are others than those held; null ones are not taken.
    bool takeParameters(const QSharedPointer<ConnectionParameters> &parameters);

    QSharedPointer<ConnectionParameters> m_parameters;
    HalvorixServerSite m_site;
    VpnConnectionState m_state {QSharedPointer<ConnectionParameters>()};
    ConnectionPhase m_phase;
    std::optional<ErrorMessage> m_heldNotice;
    GeoLocation m_ownLocation;
};
