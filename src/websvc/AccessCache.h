#pragma once

class QNetworkAccessManager;

// What a network access manager keeps of the connections it made. Cleared
// whenever the way out changes (a tunnel came or went): a connection kept from
// before would go the old way.
class AccessCache
{
public:
    AccessCache() = delete;

    // Drops the kept connections and the requests still running on them: each
    // running request ends as failed (its ReplyHandler reports the failure from
    // the event loop, after the clear), so that a client's retry goes out
    // afresh.
    static void clear(QNetworkAccessManager &manager);
};
