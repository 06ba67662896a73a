#pragma once

#include <QString>

// The data channel's cipher as the engine logs it once the channel is set
// up: OpenVPN 2.5 and later say "Data Channel: cipher 'AES-256-GCM'" (with
// the auth and the peer's id after it), 2.4 "Outgoing Data Channel: Cipher
// 'AES-256-GCM' initialized with 256 bit key"; the null cipher reads
// "[null-cipher]".
class DataChannelLog
{
public:
    // The cipher the message names ("none" for the null cipher); empty for
    // any other message.
    static QString cipherOf(const QString &message);
};
