#pragma once

#include <QObject>
#include <QTimer>

class QNetworkAccessManager;
class WebConfigSource;

// Tells when the start-up configuration check is over: a new archive was
// installed or could not be, or every request on the shared network access
// manager has ended with no install under way (the check found nothing
// newer, or failed), or the bound has passed.
class UpdateCheckWait : public QObject
{
    Q_OBJECT

public:
    UpdateCheckWait(QNetworkAccessManager &manager, const WebConfigSource &source, int boundMs);

public slots:
    void onNewConfigWasDownloaded();

signals:
    void settled();

private:
    void checkRequests();
    void settle();

    QNetworkAccessManager &m_manager;
    const WebConfigSource &m_source;
    QTimer m_bound;
    bool m_settled = false;
};
