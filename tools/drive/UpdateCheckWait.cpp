#include "UpdateCheckWait.h"

#include "catalogue/WebConfigSource.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

UpdateCheckWait::UpdateCheckWait(QNetworkAccessManager &manager, const WebConfigSource &source, int boundMs)
    : m_manager(manager)
    , m_source(source)
{
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, &UpdateCheckWait::settle);
    m_bound.start(boundMs);
    // The reply's own handlers run after the manager's signal and may send the
    // next request (the archive after its announcement): look once they ran.
    connect(&manager, &QNetworkAccessManager::finished, this,
            [this] { QTimer::singleShot(0, this, &UpdateCheckWait::checkRequests); });
    // The archive's install goes on after its request, to one of these ends.
    connect(&source, &WebConfigSource::errorMessage, this, &UpdateCheckWait::settle);
}

void UpdateCheckWait::onNewConfigWasDownloaded()
{
    settle();
}

void UpdateCheckWait::checkRequests()
{
    if (m_source.isBusy())
        return;
    const QList<QNetworkReply *> replies = m_manager.findChildren<QNetworkReply *>();
    for (const QNetworkReply *reply : replies) {
        if (reply->isRunning())
            return;
    }
    settle();
}

void UpdateCheckWait::settle()
{
    if (m_settled)
        return;
    m_settled = true;
    m_bound.stop();
    emit settled();
}
