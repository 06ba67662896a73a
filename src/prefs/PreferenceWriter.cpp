/*
 * Runs handed writes on one thread under one mutex: hand() replaces any waiting write and counts
 * it, run() takes it, runs it unlocked and records the count it took as done, and waitFor() sleeps
 * until that count reaches its ticket.
 */
#include "prefs/PreferenceWriter.h"

#include <QMutexLocker>
#include <QThread>

PreferenceWriter::PreferenceWriter()
    : m_thread(QThread::create([this] { run(); }))
{
    m_thread->setObjectName(QStringLiteral("PreferenceWriter"));
    m_thread->start();
}

PreferenceWriter::~PreferenceWriter()
{
    {
        const QMutexLocker lock(&m_mutex);
        m_ending = true;
        m_changed.wakeAll();
    }
    m_thread->wait();
}

quint64 PreferenceWriter::hand(Write write)
{
    const QMutexLocker lock(&m_mutex);
    m_waiting = std::move(write);
    ++m_handed;
    m_changed.wakeAll();
    return m_handed;
}

bool PreferenceWriter::waitFor(quint64 ticket)
{
    QMutexLocker lock(&m_mutex);
    while (m_done < ticket)
        m_changed.wait(&m_mutex);
    return m_lastDone;
}

void PreferenceWriter::run()
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        while (!m_waiting && !m_ending)
            m_changed.wait(&m_mutex);
        if (!m_waiting)
            return;
        const Write write = std::move(m_waiting);
        m_waiting = nullptr;
        // Writes A and B handed before the thread woke get tickets 1 and 2; only B runs, and done
        // becomes 2 for both.
        const quint64 ticket = m_handed;
        lock.unlock();
        const bool done = write();
        lock.relock();
        m_done = ticket;
        m_lastDone = done;
        m_changed.wakeAll();
    }
}
