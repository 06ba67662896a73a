#pragma once

#include <QMutex>
#include <QWaitCondition>
#include <QtGlobal>

#include <functional>
#include <memory>

class QThread;

// A thread of its own for the writes of a file: each is handed and runs
// there, in order, while the one who handed it goes on; a write handed while
// another still waits to run takes its place (it writes the newer state, so
// the older one is never written). Only who asks for it waits for a write.
class PreferenceWriter
{
public:
    // A write; true when it reached the disk.
    using Write = std::function<bool()>;

    PreferenceWriter();
    // Runs the write still waiting, then ends the thread.
    ~PreferenceWriter();
    PreferenceWriter(const PreferenceWriter &) = delete;
    PreferenceWriter &operator=(const PreferenceWriter &) = delete;

    // Hands `write` to the thread; its ticket, for waitFor().
    quint64 hand(Write write);
    // Waits until the write of `ticket`, or one that took its place or came
    // after it, has run; whether the last of them reached the disk.
    bool waitFor(quint64 ticket);

private:
    void run();

    QMutex m_mutex;
    QWaitCondition m_changed;
    Write m_waiting;
    quint64 m_handed = 0;
    quint64 m_done = 0;
    bool m_lastDone = true;
    bool m_ending = false;
    std::unique_ptr<QThread> m_thread;
};
