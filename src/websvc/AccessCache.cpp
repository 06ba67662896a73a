#include "websvc/AccessCache.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

void AccessCache::clear(QNetworkAccessManager &manager)
{
    // Qt clears by ending the manager's network thread and waiting for it. A
    // request whose thread is then reporting to this one (the end of an HTTPS
    // handshake waits here until its report is taken) holds both threads until
    // the wait gives up after five seconds, and a request left to that thread
    // never finishes. Deleting a running reply releases its thread and its
    // connection, as the manager's own destructor does before the same clear.
    const auto replies = manager.findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly);
    for (QNetworkReply *reply : replies) {
        if (reply->isRunning())
            delete reply;
    }
    manager.clearAccessCache();
}
