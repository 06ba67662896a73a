/*
 * Test doubles for the OpenConnect driver and backend tests. RecordingHandler turns each engine
 * event it receives into one text line in `events`, and can run a test's callback on the password
 * and prepare events or keep the handed-out remote lock. RecordingFrontend keeps what the backend
 * reports to the user interface in lists and counters. TestParameters answers the driver's
 * questions about one site and protocol and gives empty or fixed values everywhere else. A test
 * drives the backend, then reads these lists through count(), startingWith() and reached().
 */
#pragma once
#include "catalogue/BackendOpenVPNConfigCipher.h"
#include "catalogue/ConnectionParameters.h"
#include "core/ConnectionFailure.h"
#include "core/NullHandler.h"
#include "core/OpenVpnGenericState.h"
#include "core/Remote.h"
#include "core/RemoteLock.h"
#include "core/VpnFrontend.h"
#include "openvpn/PushedOptions.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <functional>

// Writes down every engine event as one text line.
class RecordingHandler : public NullHandler
{
public:
    QStringList events;
    PushedOptions lastUp;
    // Runs after the "password N" line is recorded, so the event is in `events` before the test
    // answers it; when empty, the event is only recorded.
    std::function<void(int)> onPasswordRequest;
    // Called with the command after "prepare" is recorded, so a test can change the engine's
    // arguments before it starts.
    std::function<void(AbstractVpnCommand &)> onPrepare;
    // Holds the remote from its hand-out on, as a handler that waits for a way to the server.
    bool holdRemote = false;
    // Set only when holdRemote is true at the moment a remote is handed out, so the last remote
    // handed out wins; being a QPointer, it turns null once the lock object is destroyed.
    QPointer<RemoteLock> heldRemote;

    void onOpenVpnPrepareArguments(AbstractVpnCommand &command) override
    {
        events << "prepare";
        if (onPrepare)
            onPrepare(command);
    }
    void onOpenVpnStarted(qint64) override { events << "started"; }
    void onOpenVpnFailedToStart() override { events << "failedToStart"; }
    void onOpenVpnTerminated() override { events << "terminated"; }
    void onConnectionAccepted() override { events << "accepted"; }
    void onState(const OpenVpnGenericState &state) override
    {
        // trimmed() drops only the trailing spaces left by empty fields, e.g. a state with empty
        // cause and addresses gives "state CONNECTING"; an empty field in the middle still leaves
        // two spaces.
        events << QStringLiteral("state %1 %2 %3 %4")
                      .arg(state.name, state.cause, state.localIp, state.remoteIp)
                      .trimmed();
    }
    void onPassword(int count) override
    {
        events << QStringLiteral("password %1").arg(count);
        if (onPasswordRequest)
            onPasswordRequest(count);
    }
    void onByteCount(const ByteCount &count) override
    {
        events << QStringLiteral("bytes %1 %2").arg(count.getBytesReceived()).arg(count.getBytesSent());
    }
    void onFatal(const QString &message) override { events << "fatal " + message; }
    // "failure CAUSE WHERE", and "| HEADLINE" where the part has words of its own.
    void onFailure(const ConnectionFailure &failure) override
    {
        // With an empty place and no headline the line ends in a space, e.g. "failure certificate
        // ", which is the form the lab tests compare against; the headline joins the place
        // directly as "WHERE| HEADLINE".
        events << "failure " + failure.cause() + " " + failure.where()
                      + (failure.isToldByItsPart() ? "| " + failure.partHeadline() : QString());
    }
    void onConnectionClosed() override { events << "closed"; }
    void onRemote(Remote &remote) override
    {
        events
            << QStringLiteral("remote %1 %2 %3").arg(remote.getHost()).arg(remote.getPort()).arg(remote.getProtocol());
        if (holdRemote)
            heldRemote = remote.getRemoteLock();
    }
    void onUp(const PushedOptions &options) override
    {
        events << "up";
        lastUp = options;
    }
    void onControlChannel(const QString &version, const QString &cipher) override
    {
        events << "cipher " + version + " " + cipher;
    }

    // Counts only exact matches, so it fits bare events like "started"; events that carry values
    // need startingWith().
    int count(const QString &event) const { return events.count(event); }
    QStringList startingWith(const QString &prefix) const
    {
        QStringList found;
        for (const QString &e : events)
            if (e.startsWith(prefix))
                found << e;
        return found;
    }
};

// Everything the backend tells the user interface, in order.
class RecordingFrontend : public VpnFrontend
{
public:
    // Each entry is built by step(), the same format tests use to write their expected lines.
    QStringList progress; // "KEY state"
    QList<int> results;
    QStringList states; // "STATE localIp remoteIp", repeats left out
    QStringList errors;
    // The connection's phases, as ConnectionPhase::toString() gives them.
    QStringList phases;
    QList<VpnTerminationReport> terminations;
    quint64 bytesReceived = 0;
    quint64 bytesSent = 0;
    int connected = 0;
    int passwordRequests = 0;

    // Static so that tests can build expected progress lines in exactly the recorded format; the
    // state enum is written as its integer value.
    static QString step(const QString &key, VpnStartupProgress::ProgressState state)
    {
        return QStringLiteral("%1 %2").arg(key).arg(state);
    }

    void onVpnStartupProgress(const VpnStartupProgress &p) override
    {
        progress << step(p.getProgressMessageKey(), p.getState());
    }
    void onVpnStartupResult(const VpnStartupResult &result) override { results << result.getType(); }
    void onUpdateState(const VpnConnectionState &state) override
    {
        const QString line = QStringLiteral("%1 %2 %3").arg(state.getState(), state.getLocalIp(), state.getRemoteIp());
        // Only back-to-back repeats are dropped: a state that comes back after a different one is
        // recorded again.
        if (states.isEmpty() || states.last() != line)
            states << line;
    }
    void onConnectionPhase(const ConnectionPhase &phase) override { phases << phase.toString(); }
    void onReceiveErrorMessage(const ErrorMessage &message) override
    {
        // Plain notices keep both texts joined by " / "; fatal notices get the "fatal " prefix and
        // keep only the message.
        errors << message.getMessage() + " / " + message.getInformativeText();
    }
    void onReceiveFatalErrorMessage(const ErrorMessage &message) override { errors << "fatal " + message.getMessage(); }
    void vpnTerminated(VpnTerminationReport report) override { terminations << report; }
    void onEventClosed(quint64) override {}
    void vpnPasswordRequest(const PasswordRequestMessage &) override { ++passwordRequests; }
    // Keeps only the latest count reported, not a running sum.
    void onUpdateByteCount(ByteCount count) override
    {
        bytesReceived = count.getBytesReceived();
        bytesSent = count.getBytesSent();
    }
    void onConnected() override { ++connected; }
    void onNewConfigWasDownloaded() override {}
    void showFrontend() override {}
    void hideFrontend() override {}
    void toggleVisibility() override {}

    bool reached(const QString &state) const
    {
        // Matching the state name plus a space means "CONNECTED" does not match a "CONNECTING ..."
        // line; every line has that space because the state is always followed by its two address
        // fields.
        return std::any_of(states.cbegin(), states.cend(), [&](const QString &s) { return s.startsWith(state + ' '); });
    }
};

// Parameters of a connection to one site; only what the driver asks is real.
class TestParameters : public ConnectionParameters
{
public:
    TestParameters(const HalvorixServerSite &site, HalvorixServerSite::Protocol protocol)
        : m_site(site)
        , m_protocol(protocol)
    {
    }

    Settings::IksSettings getIksSettings() const override { return Settings::IksSettings(); }
    bool getManageRouteProgramCheck() const override { return false; }
    bool getTunTapDriverCheck() const override { return false; }
    // These three return null pointers, so code that asks for a modified copy of these parameters
    // gets nothing back.
    QSharedPointer<ConnectionParameters> withIksSettings(Settings::IksSettings) override { return {}; }
    QSharedPointer<ConnectionParameters> withManageRouteProgramCheck(bool) override { return {}; }
    QSharedPointer<ConnectionParameters> withTunTapDriverCheck(bool) override { return {}; }
    // Always the site's UDP file, whatever protocol was given; the protocol is reported only
    // through getProtocol().
    QFileInfo getConfigFile() const override { return m_site.getOpenVpnConfigFile(HalvorixServerSite::UDP); }
    HalvorixServerSite getServerSite() const override { return m_site; }
    HalvorixServerSite::Protocol getProtocol() const override { return m_protocol; }
    // Installs no handlers, so only the handlers the test itself registers see events.
    void setUpHandler(ConnectionPins &, HandlerList &, QSharedPointer<ConnectionParameters>,
                      VpnFrontend &) const override
    {
    }
    void refreshServerSite(Settings &) override {}
    QString getConnectionInfo() const override { return "test connection"; }
    QString getVpnPreparingString() const override { return {}; }
    QString getVpnStartingString() const override { return {}; }
    QSharedPointer<VpnStartup> createVpnStartup(Settings &, QSharedPointer<ConnectionParameters>,
                                                QNetworkAccessManager *, VpnFrontend &, VpnStateTracker &,
                                                OsAbstraction &, DnsStack &, HandlerList &, IpPoolList &,
                                                ManagementSocket &, OpenConnectManagementSocket &,
                                                QSharedPointer<OpenVpnLifeCycleHandler>) const override
    {
        // No start-up pipeline is built from these parameters; only a caller that asks the driver
        // directly can use them.
        return {};
    }
    bool isCipherStealth() const override { return false; }
    QString getCipherName() const override { return "n/a"; }
    bool hasCipherAuthName() const override { return false; }
    QString getCipherAuthName() const override { return {}; }
    QSharedPointer<OpenVpnLifeCycleHandler> createCipherHandler(VpnStateTracker &) const override { return {}; }
    QSharedPointer<OpenVpnLifeCycleHandler> createTunManagerHandler(Settings &, OsAbstraction &, ConnectionPins &,
                                                                    QSharedPointer<ConnectionParameters>, IpPoolList &,
                                                                    VpnFrontend &, ConnectionLife &) const override
    {
        return {};
    }
    STunnelMode getSTunnelMode() const override { return NO_STUNNEL; }
    BackendOpenVPNConfigCipher getCipher() const override { return {}; }
    QStringList getHostNamesList() const override { return {}; }
    // Always the OpenConnect tunnel type, whatever the site or protocol.
    const TunnelType &getTunnelType() const override { return TunnelType::OPENCONNECT(); }

private:
    HalvorixServerSite m_site;
    HalvorixServerSite::Protocol m_protocol;
};
