/*
 * A NullHandler that turns each engine callback into one line of text appended to `events`, in
 * arrival order. It also keeps the generic states and the pushed options of up and down for later
 * checks. For prepare, hold, remote and password it then calls an optional hook, so a test can act
 * on the object the engine handed out. EngineProbe::run empties `events` from the front with
 * takeFirst and prints each line, so the list only ever holds lines not yet read.
 */
#pragma once
#include "core/ByteCount.h"
#include "core/ConnectionFailure.h"
#include "core/Hold.h"
#include "core/HoldLock.h"
#include "core/NullHandler.h"
#include "core/OpenVpnGenericState.h"
#include "core/Remote.h"
#include "openvpn/PushedOptions.h"

#include <QList>
#include <QStringList>
#include <algorithm>
#include <functional>

// Records every engine event as one line of text; tests hook actions into
// the events that hand out a hold, a remote or a password request.
class RecordingLifeCycleHandler : public NullHandler
{
public:
    // The line is appended before the hook runs, so "prepare" is recorded even when no hook is set
    // or the hook throws.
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
    void onHold(Hold &hold) override
    {
        // The hook gets the same Hold the caller passed in, so whatever it does to the hold
        // reaches the engine's side.
        events << QStringLiteral("hold %1").arg(hold.getNumber());
        if (holdAction)
            holdAction(hold);
    }
    void onState(const OpenVpnGenericState &state) override
    {
        // The full state is kept for reached(); the text line carries only the state's name.
        states << state;
        events << QStringLiteral("state %1").arg(state.name);
    }
    void onPassword(int failures) override
    {
        // `failures` is written as given, e.g. "password 0" for a first request; the hook takes no
        // arguments.
        events << QStringLiteral("password %1").arg(failures);
        if (passwordAction)
            passwordAction();
    }
    void onByteCount(const ByteCount &count) override
    {
        // Received comes before sent: 1200 bytes in and 800 out give "bytecount 1200 800".
        events << QStringLiteral("bytecount %1 %2").arg(count.getBytesReceived()).arg(count.getBytesSent());
    }
    void onFatal(const QString &message) override { events << QStringLiteral("fatal %1").arg(message); }
    // "failure CAUSE|WHERE|SERVER TEXT", and "|HEADLINE|DETAIL" where the part has words of its own.
    void onFailure(const ConnectionFailure &failure) override
    {
        // Empty parts keep their separators: cause A, where B and no server text give "failure
        // A|B|". When the part tells its own story, "|headline|detail" follows.
        events << QStringLiteral("failure %1|%2|%3").arg(failure.cause(), failure.where(), failure.serverText())
                      + (failure.isToldByItsPart() ? '|' + failure.partHeadline() + '|' + failure.partDetail()
                                                   : QString());
    }
    void onConnectionClosed() override { events << "closed"; }
    void onRemote(Remote &remote) override
    {
        // The line is built before the hook runs, so it shows the remote as the engine asked for
        // it. Any change the hook makes does not appear here.
        events
            << QStringLiteral("remote %1 %2 %3").arg(remote.getHost()).arg(remote.getPort()).arg(remote.getProtocol());
        if (remoteAction)
            remoteAction(remote);
    }
    void onUp(const PushedOptions &options) override
    {
        // Up and down share one list; the matching "up"/"down" line in `events` tells which entry
        // came from which.
        events << "up";
        upDownOptions << options;
    }
    void onDown(const PushedOptions &options) override
    {
        events << "down";
        upDownOptions << options;
    }
    void onControlChannel(const QString &tlsVersion, const QString &cipher) override
    {
        events << QStringLiteral("control %1 %2").arg(tlsVersion, cipher);
    }
    void onDataChannel(const QString &cipher) override { events << "data " + cipher; }

    bool reached(OpenVpnState state) const
    {
        // Returns true if any recorded state has that enum value, in any position. With no states
        // recorded it returns false.
        return std::any_of(states.begin(), states.end(),
                           [state](const OpenVpnGenericState &seen) { return seen.state == state; });
    }

    QStringList events;
    QList<OpenVpnGenericState> states;
    QList<PushedOptions> upDownOptions;
    // The hooks are empty by default and are each checked before use.
    std::function<void(AbstractVpnCommand &)> onPrepare;
    std::function<void(Hold &)> holdAction;
    std::function<void(Remote &)> remoteAction;
    std::function<void()> passwordAction;
};
