#pragma once

#include "FakeBackendStateTracker.h"
#include "RecordingOsAbstraction.h"
#include "RecordingVpnBackend.h"

#include "backend/VpnFrontendDispatcher.h"
#include "catalogue/ConnectionSessionModel.h"
#include "catalogue/ServerSiteModel.h"
#include "core/ReplyHandler.h"
#include "gui/OrvalVPNMainWindow.h"
#include "prefs/Settings.h"
#include "prefs/UserStatistics.h"
#include "websvc/LifeCycleClient.h"

#include <QNetworkAccessManager>
#include <QScopedPointer>

// Everything a main window needs, recording what the window asks of the
// backend and the system; the window is made by the test (create()), after
// the preferences it reads at construction are set, and shows the installed
// catalogue as the run mode's model read it then (sites.reload() reads again),
// or the sites of a model of the test's own (create(model)); the session
// starts from the own location the preferences hold then. What the backend
// reports goes to `frontends`, which tell the session and the window as the
// run mode's dispatcher does.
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
    VpnFrontendDispatcher frontends;

    MainWindowServices() { frontends.add(borrowed(&session)); }

    // The test owns them; the dispatcher only borrows them.
    static QSharedPointer<VpnFrontend> borrowed(VpnFrontend *frontend)
    {
        return QSharedPointer<VpnFrontend>(frontend, [](VpnFrontend *) {});
    }

    OrvalVPNMainWindow &create()
    {
        create(sites);
        sites.reload();
        return *window;
    }

    OrvalVPNMainWindow &create(ServerSiteModel &model)
    {
        session.setOwnLocation(Settings().getMyLocation());
        window.reset(new OrvalVPNMainWindow(os, tracker, &network, statistics, backend, model, session, lifeCycle));
        frontends.add(borrowed(window.data()));
        return *window;
    }
};
