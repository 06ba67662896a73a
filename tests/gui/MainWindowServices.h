#pragma once

#include "FakeBackendStateTracker.h"
#include "RecordingOsAbstraction.h"
#include "RecordingVpnBackend.h"

#include "catalogue/ConnectionSessionModel.h"
#include "catalogue/ServerSiteModel.h"
#include "core/ReplyHandler.h"
#include "gui/OrvalVPNMainWindow.h"
#include "prefs/Settings.h"
#include "prefs/UserStatistics.h"
#include "websvc/LifeCycleClient.h"

#include <QNetworkAccessManager>
#include <QScopedPointer>

// The dispatcher feeds the session before the window; a message handed to
// the window alone goes the same way.
class SessionFedMainWindow : public OrvalVPNMainWindow
{
public:
    SessionFedMainWindow(OsAbstraction &os, BackendStateTracker &tracker, QNetworkAccessManager *network,
                         UserStatistics &statistics, VpnBackend &backend, ServerSiteModel &sites,
                         ConnectionSessionModel &session, LifeCycleClient &lifeCycle)
        : OrvalVPNMainWindow(os, tracker, network, statistics, backend, sites, session, lifeCycle)
        , m_session(session)
    {
    }

    void onVpnStartupProgress(const VpnStartupProgress &progress) override
    {
        m_session.onVpnStartupProgress(progress);
        OrvalVPNMainWindow::onVpnStartupProgress(progress);
    }

    void onUpdateState(const VpnConnectionState &state) override
    {
        m_session.onUpdateState(state);
        OrvalVPNMainWindow::onUpdateState(state);
    }

    void onConnectionPhase(const ConnectionPhase &phase) override
    {
        m_session.onConnectionPhase(phase);
        OrvalVPNMainWindow::onConnectionPhase(phase);
    }

    void onReceiveFatalErrorMessage(const ErrorMessage &message) override
    {
        m_session.onReceiveFatalErrorMessage(message);
        OrvalVPNMainWindow::onReceiveFatalErrorMessage(message);
    }

private:
    ConnectionSessionModel &m_session;
};

// Everything a main window needs, recording what the window asks of the
// backend and the system; the window is made by the test (create()), after
// the preferences it reads at construction are set, and shows the installed
// catalogue as the run mode's model read it then (sites.reload() reads again),
// or the sites of a model of the test's own (create(model)); the session
// starts from the own location the preferences hold then.
struct MainWindowServices
{
    RecordingVpnBackend backend;
    RecordingOsAbstraction os;
    FakeBackendStateTracker tracker;
    UserStatistics statistics;
    QNetworkAccessManager network;
    // Asks a closed loopback port: the check fails and nothing leaves the machine.
    LifeCycleClient lifeCycle {
        &network, QStringLiteral("OrvalVpnDesktop"), SemVer(QStringLiteral("1.0.0")), "http://127.0.0.1:9", QString(),
        QString()};
    ServerSiteModel sites;
    ConnectionSessionModel session;
    QScopedPointer<OrvalVPNMainWindow> window;

    OrvalVPNMainWindow &create()
    {
        create(sites);
        sites.reload();
        return *window;
    }

    OrvalVPNMainWindow &create(ServerSiteModel &model)
    {
        session.setOwnLocation(Settings().getMyLocation());
        window.reset(new SessionFedMainWindow(os, tracker, &network, statistics, backend, model, session, lifeCycle));
        return *window;
    }
};
