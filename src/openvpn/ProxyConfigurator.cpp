/*
 * Hands the preferences' proxy to the engine, as the pins' address for its name when they hold
 * one, pins a host route to it at the engine's first remote question, and releases that route when
 * the engine fails to start or ends. onOpenVpnPrepareArguments must run first: it sets m_name and
 * m_proxy, which onRemote and checkMoved read. Each change of the pins checks again whether the
 * proxy's name now stands at another address, and ends the connection at most once for each
 * handler.
 */
#include "openvpn/ProxyConfigurator.h"

#include "core/ConnectionFailure.h"
#include "openvpn/AbstractVpnCommand.h"
#include "openvpn/EngineLogging.h"
#include "prefs/Settings.h"
#include "system/ConnectionPins.h"

#include <QDebug>

ProxyConfigurator::ProxyConfigurator(ConnectionPins &pins, OpenVpnLifeCycleHandler &connection)
    : m_pins(pins)
    , m_connection(connection)
{
    // The connection is kept so the destructor can cut it, since the lambda captures this.
    m_pinsChanged = QObject::connect(&m_pins, &ConnectionPins::changed, [this] { checkMoved(); });
}

ProxyConfigurator::~ProxyConfigurator()
{
    QObject::disconnect(m_pinsChanged);
}

QString ProxyConfigurator::proxyName(const Settings &settings)
{
    const QString address = settings.getProxyAddress().trimmed();
    return QHostAddress(address).isNull() ? address : QString();
}

void ProxyConfigurator::onOpenVpnPrepareArguments(AbstractVpnCommand &command)
{
    const Settings settings;
    m_name = proxyName(settings);
    // A name the pins do not hold gives a null look-up, so the preferences' own text goes to the
    // engine and m_proxy below stays null, because a name does not parse as an address.
    const QHostAddress looked = m_name.isEmpty() ? QHostAddress() : m_pins.namedHost(m_name);
    const QString address = looked.isNull() ? settings.getProxyAddress() : looked.toString();
    const QString port = settings.getProxyPort();
    if (settings.getProxyProtocol() == Settings::SOCKS5)
        command.setSocks5Proxy(address, port);
    else
        command.setHttpProxy(address, port);
    m_proxy = QHostAddress(address);
}

void ProxyConfigurator::checkMoved()
{
    const QHostAddress looked = m_name.isEmpty() ? QHostAddress() : m_pins.namedHost(m_name);
    // Nothing is compared when the engine got a name (null m_proxy) or the pins hold no address
    // for it, and m_movedTold keeps it to one notice.
    if (m_movedTold || m_proxy.isNull() || looked.isNull() || looked == m_proxy)
        return;
    qCInfo(lcEngine) << "ProxyConfigurator: the proxy" << m_name << "is at" << looked << "now; the engine knows it at"
                     << m_proxy;
    m_movedTold = true;
    m_connection.onFailure(ConnectionFailure(QLatin1String(ConnectionFailure::PROXY_MOVED), m_name));
}

void ProxyConfigurator::onRemote(Remote &)
{
    if (m_pinned)
        return;
    // A proxy on this computer is reached on the loopback, which no route
    // of the client's touches; one given by a name the start-up could not
    // look up the engine looks up itself.
    if (m_proxy.isNull() || m_proxy.isLoopback()) {
        qCDebug(lcEngine) << "ProxyConfigurator: the proxy" << m_proxy << "needs no host route";
        return;
    }
    qCDebug(lcEngine) << "Protecting route to the proxy" << m_proxy.toString();
    m_pins.pin(m_proxy);
    m_pinned = true;
}

void ProxyConfigurator::onOpenVpnFailedToStart()
{
    release();
}

void ProxyConfigurator::onOpenVpnTerminated()
{
    release();
}

void ProxyConfigurator::release()
{
    // Only a route that onRemote pinned is released, and it is released once, even when the engine
    // both fails to start and ends.
    if (!m_pinned)
        return;
    m_pins.release(m_proxy);
    m_pinned = false;
}
