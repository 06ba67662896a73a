/*
 * Builds the four ways the OpenVPN engine can reach the server, each a private subclass with a
 * single function-local static instance, and maps their text forms back to those instances. The
 * two proxy choices append a lifecycle handler to the run's handler list and can name the engine's
 * first peer. UDP and TCP keep the base's do-nothing handler and empty peer name. Equality goes by
 * the text form, which is also what fromString matches.
 */
#include "openvpn/ConnectVia.h"

#include "core/HandlerList.h"
#include "openvpn/EngineLogging.h"
#include "openvpn/ProxyConfigurator.h"
#include "openvpn/ShadowSocksLauncher.h"
#include "prefs/Settings.h"

#include <QDebug>

namespace {

// Lets queued signals and QVariant carry a choice as the address of its singleton; the variable
// exists only to force registration when the program loads.
[[maybe_unused]] const int connectViaMetaType = qRegisterMetaType<const ConnectVia *>("ConnectVia*");

class ConnectViaUdp final : public ConnectVia
{
public:
    ConnectViaUdp()
        : ConnectVia(Udp, HalvorixServerSite::UDP)
    {
    }
    QString toString() const override { return QStringLiteral("UDP"); }
    bool isProxy() const override { return false; }
};

class ConnectViaTcp final : public ConnectVia
{
public:
    ConnectViaTcp()
        : ConnectVia(Tcp, HalvorixServerSite::TCP)
    {
    }
    QString toString() const override { return QStringLiteral("TCP"); }
    bool isProxy() const override { return false; }
};

class ConnectViaTcpWithStealthProxy final : public ConnectVia
{
public:
    ConnectViaTcpWithStealthProxy()
        : ConnectVia(TcpWithStealthProxy, HalvorixServerSite::TCP)
    {
    }
    QString toString() const override { return QStringLiteral("TCP_WITH_STEALTH_PROXY"); }
    bool isProxy() const override { return true; }
    QString firstPeerName() const override
    {
        // Gives empty when no stealth proxy is current, and also when the current one is given by
        // address rather than by host name.
        QListIterator<StealthProxy> chosen = ShadowSocksLauncher::getCurrentStealthProxy();
        if (!chosen.hasNext())
            return QString();
        const StealthProxy &proxy = chosen.next();
        return proxy.getHostKind() == StealthProxy::HOSTNAME ? proxy.getHost() : QString();
    }
    void setUpHandler(ConnectionPins &pins, HandlerList &handlers, QSharedPointer<ConnectionParameters>,
                      VpnFrontend &) const override
    {
        // The handler list's shared pointer owns the launcher, which also gets the list itself.
        handlers.list.append(QSharedPointer<OpenVpnLifeCycleHandler>(new ShadowSocksLauncher(pins, handlers)));
    }
};

class ConnectViaTcpWithCustomProxy final : public ConnectVia
{
public:
    ConnectViaTcpWithCustomProxy()
        : ConnectVia(TcpWithCustomProxy, HalvorixServerSite::TCP)
    {
    }
    QString toString() const override { return QStringLiteral("TCP_WITH_CUSTOM_PROXY"); }
    bool isProxy() const override { return true; }
    // Reads the proxy name from a freshly built Settings on each call, so it follows the currently
    // saved preference.
    QString firstPeerName() const override { return ProxyConfigurator::proxyName(Settings()); }
    void setUpHandler(ConnectionPins &pins, HandlerList &handlers, QSharedPointer<ConnectionParameters>,
                      VpnFrontend &) const override
    {
        handlers.list.append(QSharedPointer<OpenVpnLifeCycleHandler>(new ProxyConfigurator(pins, handlers)));
    }
};

} // namespace

ConnectVia::ConnectVia(Type type, HalvorixServerSite::Protocol protocol)
    : m_type(type)
    , m_protocol(protocol)
{
}

const ConnectVia &ConnectVia::UDP()
{
    // Built on the first call and kept until the program ends; the protected base destructor means
    // it is never deleted through a ConnectVia pointer.
    static const ConnectViaUdp instance;
    return instance;
}

const ConnectVia &ConnectVia::TCP()
{
    static const ConnectViaTcp instance;
    return instance;
}

const ConnectVia &ConnectVia::TCP_WITH_STEALTH_PROXY()
{
    static const ConnectViaTcpWithStealthProxy instance;
    return instance;
}

const ConnectVia &ConnectVia::TCP_WITH_CUSTOM_PROXY()
{
    static const ConnectViaTcpWithCustomProxy instance;
    return instance;
}

const ConnectVia &ConnectVia::fromString(const QString &name)
{
    // Tries the choices in this order and the first exact match wins: "TCP" gives TCP(), while
    // "tcp" matches none and falls through to UDP.
    for (const ConnectVia *via : {&UDP(), &TCP(), &TCP_WITH_STEALTH_PROXY(), &TCP_WITH_CUSTOM_PROXY()}) {
        if (via->toString() == name)
            return *via;
    }
    qCDebug(lcEngine) << "static const ConnectVia &ConnectVia::fromString(const QString &)"
                      << "Unexpected switch name: " << name;
    return UDP();
}

void ConnectVia::setUpHandler(ConnectionPins &, HandlerList &, QSharedPointer<ConnectionParameters>,
                              VpnFrontend &) const
{
}

ConnectVia::Type ConnectVia::getType() const
{
    return m_type;
}

HalvorixServerSite::Protocol ConnectVia::getProtocol() const
{
    return m_protocol;
}

bool ConnectVia::operator==(const ConnectVia &other) const
{
    // Each text form belongs to exactly one singleton, so comparing texts gives the same answer as
    // comparing identities.
    return toString() == other.toString();
}

bool ConnectVia::operator!=(const ConnectVia &other) const
{
    return !(*this == other);
}
