#pragma once

#include "system/Desktop.h"
#include "system/EngineHooks.h"
#include "system/EngineTermination.h"
#include "system/HostRoutes.h"
#include "system/Ipv6Binding.h"
#include "system/LeakProtections.h"
#include "system/NameServers.h"
#include "system/NetworkFollowing.h"
#include "system/NetworkServices.h"
#include "system/ProtectiveRouting.h"
#include "system/SplitRoutes.h"
#include "system/TunTapDriver.h"
#include "system/TunnelDevice.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

// The one road from the client to the operating system, as one object per
// run mode that bundles the roles its callers hold: the host routes, the
// name servers, the split default routes, the protective routes, the tunnel
// device, the network services and the kill switch, IPv6 binding, the tunnel
// driver, the engine's hooks, the leak protections beside the tunnel, the
// engines' termination, the following of the network outside the tunnel and
// the client's place on the desktop. Each caller holds the role it uses (a
// plain reference); what spans roles is the bundle's: the changes made
// together, and the report of a failure.
//
// No operation throws: each failure is logged and reported through
// errorMessage, and an operation with a result then answers as documented.
class OsAbstraction : public QObject
{
    Q_OBJECT

public:
    OsAbstraction() = default;
    ~OsAbstraction() override = default;

    virtual HostRoutes &hostRoutes() = 0;
    virtual NameServers &nameServers() = 0;
    virtual SplitRoutes &splitRoutes() = 0;
    virtual ProtectiveRouting &protectiveRouting() = 0;
    virtual TunnelDevice &tunnelDevice() = 0;
    virtual NetworkServices &networkServices() = 0;
    virtual Ipv6Binding &ipv6Binding() = 0;
    virtual TunTapDriver &tunTapDriver() = 0;
    virtual EngineHooks &engineHooks() = 0;
    virtual LeakProtections &leakProtections() = 0;
    virtual EngineTermination &engineTermination() = 0;
    virtual NetworkFollowing &networkFollowing() = 0;
    virtual Desktop &desktop() = 0;

    // While one lives, a layer may hold back the changes whose callers do not
    // wait on them and make them at its end, those independent of each other
    // at the same time, or first when what is asked for meanwhile may need
    // them. Scopes nest. The macOS layer holds these (which of them go side
    // by side: TogetherPlan):
    // - pushNameServers' settings: the services are listed and their name
    //   servers saved at once (after a held setting), the first service's
    //   setting is held, the others follow it one after the other;
    // - renew4SplittedRoutesToGateway;
    // - protectHost and protectHosts, the host routes (their gateway is
    //   looked up at once);
    // - setInterfaceUp;
    // - setIPv4AddressAndGateway.
    // Its every other operation through the helper or networksetup, and the
    // route program's check, makes what is held first.
    class Together
    {
    public:
        explicit Together(OsAbstraction &os)
            : m_os(os)
        {
            m_os.beginTogether();
        }
        ~Together() { m_os.endTogether(); }
        Together(const Together &) = delete;
        Together &operator=(const Together &) = delete;

    private:
        OsAbstraction &m_os;
    };
    virtual void beginTogether();
    virtual void endTogether();

    // The name servers' host routes while a look-up outside the tunnel
    // needs them, recorded as every pinned host is; they belong to no
    // connection.
    void protectRoutesToDns();
    void removeRoutesToDns();

signals:
    void errorMessage(const QString &title, const QString &text);

private:
    // The name servers that can get a host route, in resolver order; logs
    // "Warning no DNS found." when there is none.
    QList<QHostAddress> routableNameServers();
};
