#pragma once

#include <QObject>
#include <QScopedPointer>

class QSocketNotifier;

// Tells that the process went on after it was stopped (SIGCONT): by a
// debugger, a shell's job control, or whatever stopped the client and its
// engine together, for a time nobody tells. What lay beyond the network may
// have changed meanwhile, as across a sleep.
//
// The signal function only writes a byte to the pipe of each object that
// listens (at most MAX_LISTENERS at once); the object reads it in the event
// loop, which costs nothing while no signal comes. Listeners are made on the
// main thread.
class ContinueSignal : public QObject
{
    Q_OBJECT

public:
    static constexpr int MAX_LISTENERS = 8;

    explicit ContinueSignal(QObject *parent = nullptr);
    ~ContinueSignal() override;

    // False, logged, when this object cannot listen (no pipe, no free place).
    bool isListening() const { return m_place >= 0; }

signals:
    void continued();

private:
    void drain();

    int m_place = -1;
    QScopedPointer<QSocketNotifier> m_notifier;
};
