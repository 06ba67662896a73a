/*
 * Plays the part of the vpnc-script the engine runs at each phase of its tunnel. Its environment
 * comes from the pushed options and is checked in the constructor, and the reason it holds selects
 * what execute changes on the system. On connect it pins a host route to the gateway, brings the
 * device up with its address and then adds the split routes, undoing all of them if a step fails.
 * Before a reconnect it re-pins the gateway, and on disconnect it undoes the connect. Each change
 * is judged by the OsAbstraction's errorMessage signal during it. createAndExecuteVpncScript
 * builds and runs one script and turns a validation failure into a message for the user.
 */
#include "openconnect/VpncScript.h"

#include "core/ErrorMessage.h"
#include "core/VpnFrontend.h"
#include "openvpn/EngineLogging.h"
#include "openvpn/PushedOptions.h"
#include "prefs/Settings.h"
#include "system/ConnectionPins.h"
#include "system/OsAbstraction.h"

#include <QDebug>
#include <QRegularExpression>

#include <functional>
#include <stdexcept>

namespace {

const QString REASON = QStringLiteral("reason");
const QString TUNIDX = QStringLiteral("TUNIDX");
const QString TUNDEV = QStringLiteral("TUNDEV");
const QString GATEWAY = QStringLiteral("VPNGATEWAY");
const QString ADDRESS = QStringLiteral("INTERNAL_IP4_ADDRESS");
const QString NETMASK = QStringLiteral("INTERNAL_IP4_NETMASK");

// Reasons compare case-insensitively, so "CONNECT" and "connect" select the same step.
bool is(const QString &reason, const char *name)
{
    return reason.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Before each try to reach the server again: the engine's library says
// "attempt-reconnect", its older builds "reconnecting".
bool isBeforeReconnect(const QString &reason)
{
    return is(reason, "reconnecting") || is(reason, "attempt-reconnect");
}

// Dotted quad only: the shorthand forms ("198.18.0") parse, but never mean
// what a vpnc-script environment says.
bool isIpv4(const QString &text)
{
    QHostAddress address;
    // The dot count is checked before parsing, and an IPv6 text fails the protocol check.
    return text.count(QLatin1Char('.')) == 3 && address.setAddress(text)
           && address.protocol() == QAbstractSocket::IPv4Protocol;
}

bool isNetmask(const QString &text)
{
    if (!isIpv4(text))
        return false;
    const quint32 mask = QHostAddress(text).toIPv4Address();
    return mask != 0 && (~mask & (~mask + 1)) == 0; // contiguous ones from the top
}

// Runs one system change and tells whether the system layer reported a failure.
bool succeeds(OsAbstraction &os, const std::function<void()> &change)
{
    bool failed = false;
    // The lambda holds failed by reference, so the connection is removed before returning; only an
    // errorMessage emitted while change runs is counted, whatever its text.
    const QMetaObject::Connection watch = QObject::connect(
        &os, &OsAbstraction::errorMessage, [&failed](const QString &, const QString &) { failed = true; });
    change();
    QObject::disconnect(watch);
    return !failed;
}

} // namespace

VpncScript::VpncScript(VpnFrontend &frontend, ConnectionPins &pins, QSharedPointer<ConnectionParameters> parameters,
                       const PushedOptions &options)
    : m_frontend(frontend)
    , m_pins(pins)
    , m_parameters(std::move(parameters))
{
    const QHash<QString, QString> environment = options.getOptions();
    for (auto it = environment.begin(); it != environment.end(); ++it)
        m_environment.insert(it.key(), it.value());
    qCDebug(lcEngine) << "VpncScript constructor. Environment variables:";
    for (auto it = m_environment.begin(); it != m_environment.end(); ++it)
        qCDebug(lcEngine).noquote() << it.key() + " : " + it.value();
    // Validation runs in the constructor, so every constructed script has passed it; reject throws
    // std::invalid_argument out of the constructor.
    validate();
}

void VpncScript::reject(const QString &message) const
{
    qCDebug(lcEngine).noquote() << message;
    // The message goes only to the log; the exception text is fixed, and
    // createAndExecuteVpncScript shows the user a general message instead.
    throw std::invalid_argument("VpncScript::constructor");
}

void VpncScript::validate() const
{
    // Without a reason nothing else is checked.
    if (!m_environment.contains(REASON))
        reject(QStringLiteral("The environment variable 'reason' is missing."));
    const QString why = reason();
    // Either TUNIDX or TUNDEV names the device.
    const bool hasDevice = m_environment.contains(TUNIDX) || m_environment.contains(TUNDEV);
    if (is(why, "connect")) {
        if (!m_environment.contains(ADDRESS) || !m_environment.contains(NETMASK) || !hasDevice
            || !m_environment.contains(GATEWAY))
            reject(QStringLiteral("When 'reason=connect' the following environment variables are mandatory: "
                                  "INTERNAL_IP4_ADDRESS, INTERNAL_IP4_NETMASK, TUNIDX|TUNDEV, VPNGATEWAY"));
        // Present is not enough for the steps that change the system: a garbled
        // value would become a null address or a bogus interface name.
        if (!isIpv4(m_environment.value(ADDRESS)) || !isNetmask(m_environment.value(NETMASK))
            || address(GATEWAY).isNull() || !isValidDeviceName(device()))
            reject(QStringLiteral("When 'reason=connect' the environment holds an invalid address, netmask, "
                                  "gateway or device name."));
    } else if (isBeforeReconnect(why)) {
        // Any other reason passes validation here and is dealt with, or refused, by execute.
        if (!m_environment.contains(GATEWAY))
            reject(QStringLiteral("When 'reason=%1' the following environment variables are mandatory: "
                                  "VPNGATEWAY")
                       .arg(why));
        // QHostAddress yields a null address for text it cannot parse, and that is what this test
        // catches.
        if (address(GATEWAY).isNull())
            reject(QStringLiteral("When 'reason=%1' the environment holds an invalid gateway.").arg(why));
    } else if (is(why, "disconnect")) {
        if (!hasDevice)
            reject(QStringLiteral("When 'reason=disconnect' the following environment variables are mandatory: "
                                  "TUNIDX|TUNDEV"));
    }
}

bool VpncScript::isValidDeviceName(const QString &name)
{
    // A letter or digit followed by up to 14 letters, digits, underscores, dots or dashes: at most
    // 15 characters in all.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.-]{0,14}$"));
    return pattern.match(name).hasMatch();
}

QString VpncScript::reason() const
{
    return m_environment.value(REASON);
}

QString VpncScript::device() const
{
    // TUNIDX wins when both are set.
    if (m_environment.contains(TUNIDX))
        return m_environment.value(TUNIDX);
    return m_environment.value(TUNDEV);
}

QHostAddress VpncScript::address(const QString &name) const
{
    return QHostAddress(m_environment.value(name));
}

void VpncScript::tellUser(const QString &message, const QString &informativeText) const
{
    m_frontend.onReceiveErrorMessage(ErrorMessage::GetErrorMessage(m_parameters, message, informativeText));
}

bool VpncScript::execute(OsAbstraction &os, Settings &settings)
{
    const QString why = reason();
    // "pre-init" and "reconnect" change nothing and succeed; a reason that matches no step tells
    // the user and fails.
    if (is(why, "pre-init")) {
        qCDebug(lcEngine) << "vpncscript pre-init";
        return true;
    }
    if (is(why, "connect"))
        return connectScript(os, settings);
    if (isBeforeReconnect(why))
        return reconnectingScript(os, settings);
    if (is(why, "reconnect")) {
        qCDebug(lcEngine) << "vpncscript reconnect";
        return true;
    }
    if (is(why, "disconnect"))
        return disconnectScript(os, settings);
    qCDebug(lcEngine) << "VpncScript Error: unexpected reason";
    tellUser(QStringLiteral("A problem occurred while setting up the network."),
             QStringLiteral("Aborting connection..."));
    return false;
}

bool VpncScript::connectScript(OsAbstraction &os, Settings &) const
{
    qCDebug(lcEngine) << "vpncscript connect";
    const QString tunnel = device();
    const QHostAddress gateway = address(GATEWAY);
    const QHostAddress local = address(ADDRESS);
    const QHostAddress netmask = address(NETMASK);
    // The server's host route, the device's state and its address do not
    // depend on each other: made together. The routes through the device go
    // once it is up.
    const auto protectAndConfigure = [&] {
        // The Together object lives for the lambda's scope, so it covers exactly these three
        // changes.
        const OsAbstraction::Together together(os);
        m_pins.pin(gateway);
        os.tunnelDevice().setInterfaceUp(tunnel);
        os.tunnelDevice().setIPv4AddressAndGateway(tunnel, local, netmask, local);
    };
    // && short-circuits, so the split routes are added only after the first group succeeded;
    // either failure leads to undoConnect, which removes all four kinds of change even if some
    // were never made.
    const bool done = succeeds(os, protectAndConfigure)
                      && succeeds(os, [&] { os.splitRoutes().add4SplittedRoutesToInterface(tunnel); });
    if (done)
        return true;
    qCDebug(lcEngine) << "vpncscript connect: a network change failed, taking the others back";
    undoConnect(os);
    tellUser(QStringLiteral("A problem occurred while setting up the network."),
             QStringLiteral("Aborting connection..."));
    return false;
}

bool VpncScript::reconnectingScript(OsAbstraction &os, Settings &) const
{
    qCDebug(lcEngine) << "vpncscript reconnecting";
    const QHostAddress gateway = address(GATEWAY);
    // The old pin is released first; a failure here is only logged, because the new pin decides
    // the result.
    const bool released = succeeds(os, [&] { m_pins.release(gateway); });
    if (!released)
        qCDebug(lcEngine) << "vpncscript reconnecting: the old route to the server could not be removed";
    if (succeeds(os, [&] { m_pins.pin(gateway); }))
        return true;
    // Without the host route the engine's own traffic would enter the tunnel.
    tellUser(QStringLiteral("A problem occurred while setting up the network."),
             QStringLiteral("Aborting connection..."));
    return false;
}

void VpncScript::undoConnect(OsAbstraction &os) const
{
    const QString tunnel = device();
    // Routes go first, then the gateway pin, the device address and finally the device state.
    os.splitRoutes().remove4SplittedRoutes();
    m_pins.release(address(GATEWAY));
    os.tunnelDevice().deleteIPv4Address(tunnel, address(ADDRESS), address(NETMASK));
    os.tunnelDevice().setInterfaceDown(tunnel);
}

bool VpncScript::disconnectScript(OsAbstraction &os, Settings &) const
{
    qCDebug(lcEngine) << "vpncscript disconnect";
    // Returns true whatever undoConnect's changes report.
    undoConnect(os);
    return true;
}

bool VpncScript::createAndExecuteVpncScript(OsAbstraction &os, ConnectionPins &pins,
                                            QSharedPointer<ConnectionParameters> parameters, VpnFrontend &frontend,
                                            const PushedOptions &options)
{
    Settings settings;
    // Only validation failures are caught: the user sees a general message, and the log holds the
    // reason that reject wrote.
    try {
        VpncScript script(frontend, pins, parameters, options);
        return script.execute(os, settings);
    } catch (const std::invalid_argument &e) {
        frontend.onReceiveErrorMessage(ErrorMessage::GetErrorMessage(
            parameters, QStringLiteral("An error occurred while configuring the network."),
            QStringLiteral("VPN connection could not work.")));
        qCDebug(lcEngine) << "Error executing vpnc-script: " << e.what();
        return false;
    }
}
