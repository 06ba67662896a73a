#pragma once

#include "catalogue/HalvorixServerSite.h"
#include "core/GeoLocation.h"
#include "core/NullVpnFrontend.h"
#include "core/VpnConnectionState.h"

#include <QObject>
#include <QSharedPointer>

class ConnectionParameters;

// The running connection as the windows and the tray show it, held once for
// all of them: what the latest start connects with, the latest state the
// engine reported (its public-IP detection included), and the own location
// the map draws the connection from. As a frontend it hears the starts and
// the states; every reader hears of each change from it, once it holds it,
// wherever the dispatcher has it among the frontends.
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
    const GeoLocation &ownLocation() const { return m_ownLocation; }
    // Both coordinates set, as the preferences count a stored location.
    bool hasOwnLocation() const;

    void onVpnStartupProgress(const VpnStartupProgress &progress) override;
    void onUpdateState(const VpnConnectionState &state) override;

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
    void ownLocationChanged();

private:
    // Whether they are others than those held; null ones are not taken.
    bool takeParameters(const QSharedPointer<ConnectionParameters> &parameters);

    QSharedPointer<ConnectionParameters> m_parameters;
    HalvorixServerSite m_site;
    VpnConnectionState m_state {QSharedPointer<ConnectionParameters>()};
    GeoLocation m_ownLocation;
};
