/*
 * Gives every pure virtual of OpenVpnLifeCycleHandler an empty body, so a derived handler compiles
 * with only the overrides it needs and leaves every other event without effect.
 */
#pragma once
#include "core/OpenVpnLifeCycleHandler.h"

// Ignores every engine event; concrete handlers derive from it and override
// only what they react to.
class NullHandler : public OpenVpnLifeCycleHandler
{
public:
    ~NullHandler() override = default;

    void onOpenVpnPrepareArguments(AbstractVpnCommand &) override {}
    void onOpenVpnStarted(qint64) override {}
    void onOpenVpnFailedToStart() override {}
    void onOpenVpnTerminated() override {}
    void onConnectionAccepted() override {}
    // Taking no lock here leaves the hold to the other handlers, so this handler never delays the
    // engine.
    void onHold(Hold &) override {}
    void onState(const OpenVpnGenericState &) override {}
    void onPassword(int) override {}
    void onByteCount(const ByteCount &) override {}
    void onFatal(const QString &) override {}
    void onFailure(const ConnectionFailure &) override {}
    void onConnectionClosed() override {}
    // Host and port stay as sent and no lock is taken.
    void onRemote(Remote &) override {}
    void onUp(const PushedOptions &) override {}
    void onDown(const PushedOptions &) override {}
    void onControlChannel(const QString &, const QString &) override {}
    void onDataChannel(const QString &) override {}
};
