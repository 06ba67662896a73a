#pragma once
#include "core/ConnectionFailure.h"

#include <QString>

// Pure readers of the engine's messages that tell why an attempt fails.
class OpenVpnFailureLog
{
public:
    // The failure a ">LOG:" message names, or a null one. `where` is what
    // the client tried, as where() gives it; `reported` what the engine's
    // messages of this step named so far: the library's summary of a refused
    // certificate names nothing once the engine's own check named the cause.
    static ConnectionFailure fromLogMessage(const QString &message, const QString &where,
                                            const ConnectionFailure &reported = ConnectionFailure());
    // The server's reason of ">PASSWORD:Verification Failed: 'Auth' ['reason']",
    // or, when the reason is the engine's form of a question to the user (a
    // challenge, a session's end), that question, or when it is the engine's
    // form of a temporary refusal, the server's words without that form; null
    // when the line gives none (a plain refusal).
    static ConnectionFailure fromVerificationFailed(const QString &line);
    // "UDP 1194" from the remote the engine was answered with.
    static QString where(const QString &protocol, int port);
};
