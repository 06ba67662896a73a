#pragma once

#include "app/RunEnd.h"
#include "backend/VpnBackendMain.h"
#include "backend/VpnFrontendDispatcher.h"
#include "catalogue/BuiltInCatalogueInstall.h"
#include "catalogue/CatalogueDiskSync.h"
#include "catalogue/WebConfigSource.h"
#include "core/ReplyHandler.h" // complete type for the configuration source's QPointer
#include "core/SemVer.h"
#include "system/BlackHoleRouteManager.h"
#include "system/DiskSyncQueue.h"
#include "system/DnsStack.h"
#include "system/InternetKillSwitchManager.h"
#include "websvc/LifeCycleClient.h"
#include "websvc/WhatIsMyIp.h"
#include "websvc/WhatIsMyLocation.h"

#include <QNetworkAccessManager>
#include <QString>

class OsAbstraction;

// The backend's long-lived object graph, built in one place: the GUI run mode,
// the backend driver and the test worlds hold it rather than wiring it again.
// The members are built in the order they are declared, the order of the run
// mode's services; the operating-system layer comes from the holder (the
// product's, or a recording one in tests), which builds it first.
//
// The run's end is one list of named steps (end()), which every holder runs
// as its run ends (once the connection has ended, or the wait for that has
// passed its bound), while its frontends are still attached: the restores
// and writes happen there, logged with their times, and the teardown only
// checks that they did. An application's event loop that ends otherwise
// (the system's Quit, a log-out, with the window hidden) runs it as it ends:
// every orderly exit runs it once.
//
// Teardown: the members go in reverse order, the backend first, while
// everything it reports to and runs on is still there. The backend still
// reports while it is destroyed (the end of an engine that still runs), and
// those reports reach every frontend still attached to the dispatcher. So a
// holder keeps its attached frontends, and whatever they call, alive until
// these services are gone; where a frontend calls back into the holder's own
// members, the holder detaches it or disconnects from it in its destructor.
//
// The holder calls init() once its frontends are attached, so that they hear
// everything from the first report on.
class BackendServices
{
public:
    // How the web clients reach the update host and name this client to it.
    struct WebSetup
    {
        QString clientIdentifier;
        SemVer version;
        // Scheme and authority of the update host; every service is a path on it.
        QString origin;
        QString lifeCycleToken;

        // The product's: the update host and token fixed when it is built.
        static WebSetup product();
    };

    BackendServices(OsAbstraction &os, const WebSetup &web);
    // Logs a run that began and is torn down without its end, and does none
    // of the end's steps.
    ~BackendServices();

    BackendServices(const BackendServices &) = delete;
    BackendServices &operator=(const BackendServices &) = delete;

    // The run's end, once, in order: the services the kill switch took down
    // come back when the preferences ask for it on close, an install of the
    // built-in catalogue under way ends, the catalogue's disk sync records
    // nothing more, the backend's end (the name servers of
    // the start stage, the usage counts), the global black holes go. Nothing
    // when the backend was never initialised: a second instance that gives
    // way leaves the shared records alone.
    void end();
    // Initialises the backend (VpnBackendMain::init) and starts the install
    // of the built-in catalogue; once it is over (builtInCatalogue's
    // finished()), the web check of the catalogue and its disk sync start.
    void init(QSharedPointer<OpenVpnLifeCycleHandler> extraHandler, bool recoverDnsStack);

    VpnFrontendDispatcher dispatcher;
    OsAbstraction &os;
    DnsStack dnsStack;
    BlackHoleRouteManager blackHoleRoutes;
    InternetKillSwitchManager killSwitchManager;
    QNetworkAccessManager networkAccessManager;
    LifeCycleClient lifeCycleClient;
    // The catalogue's installs reach the disk through it, without holding the
    // event loop; it outlives their users, and waits for its last syncs.
    DiskSyncQueue diskSyncs;
    CatalogueDiskSync catalogueDiskSync {diskSyncs};
    BuiltInCatalogueInstall builtInCatalogue;
    WebConfigSource webConfigSource;
    WhatIsMyLocation whatIsMyLocation;
    WhatIsMyIp whatIsMyIp;
    VpnBackendMain backend;

private:
    RunEnd m_end;
};
