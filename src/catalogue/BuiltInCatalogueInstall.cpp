/*
 * Runs LocalConfigSource::execute() on a QThread of its own and reports the result through
 * finished() once that thread ends, unless stop() came first.
 */
#include "catalogue/BuiltInCatalogueInstall.h"

#include "catalogue/LocalConfigSource.h"

#include <QThread>

BuiltInCatalogueInstall::BuiltInCatalogueInstall(QObject *parent)
    : QObject(parent)
{
}

BuiltInCatalogueInstall::~BuiltInCatalogueInstall()
{
    stop();
}

void BuiltInCatalogueInstall::start()
{
    if (m_thread || m_stopped)
        return;
    // Made here: it registers the built-in archive.
    LocalConfigSource source;
    // The source is made on the calling thread and captured by value; the thread writes only
    // m_installed, which ended() reads after the thread has finished.
    m_thread.reset(QThread::create([this, source]() mutable { m_installed = source.execute(); }));
    connect(m_thread.get(), &QThread::finished, this, &BuiltInCatalogueInstall::ended);
    m_thread->start();
}

void BuiltInCatalogueInstall::stop()
{
    m_stopped = true;
    if (m_thread)
        m_thread->wait();
}

bool BuiltInCatalogueInstall::isRunning() const
{
    return m_thread && !m_over && !m_stopped;
}

void BuiltInCatalogueInstall::ended()
{
    m_over = true;
    if (!m_stopped)
        emit finished(m_installed);
}
