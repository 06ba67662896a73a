#pragma once
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QVector>

// Ends the OpenVPN engine's idle wait after its remote question is answered.
// The engine keeps reading its management input until its seconds clock
// passes the second after the one it asked in; the answer does not end that
// wait, and on its own the engine idles a full second from the answer. Any
// input it reads once its clock has passed that second ends the wait at
// once, and an empty line is such input that it neither acts on nor answers.
// Its clock is the kernel's coarse one, a tick or more behind the time of day
// and by an amount we cannot see, so the empty lines go at staggered moments
// after each whole second that may be the engine's: an early one only makes
// the engine idle again from that moment, the next one ends the wait.
// It is there for the figures of bench/connect-bench's round 1b (the
// engine's wait on its remote question, from the question to the engine's
// first state after it): the driver's mean wait (goal: at most 550 ms) and
// its largest over the bare engine's whose questions are answered at once
// (goal: at most 50 ms more). Run that round, before and after, before
// simplifying it.
class RemoteWaitWake : public QObject
{
    Q_OBJECT

public:
    // The time of day in ms since the epoch.
    using Clock = qint64 (*)();

    // Reads the time of day from `clock`.
    explicit RemoteWaitWake(QObject *parent = nullptr, Clock clock = &QDateTime::currentMSecsSinceEpoch);

    // The moments (ms since the epoch) of the empty lines for an answer sent
    // at `answeredAt`, in order: shortly after the answer's own whole second
    // (the engine may have asked in the second before), then after the next
    // one, densely at first, then every 50 ms until 50 ms past the moment the
    // engine would end its wait by itself, so that a wait never runs longer
    // than that by more.
    static QVector<qint64> moments(qint64 answeredAt);

    // For an answer sent now; replaces what is still due of an earlier one.
    void start();
    // Nothing more is due: the engine asks again, reports its next state, or
    // its connection goes.
    void stop();
    bool isActive() const;

signals:
    // Time for one empty line.
    void wake();

private:
    void wakeAndWait();

    const Clock m_clock;
    QTimer m_timer;
    QVector<qint64> m_due;
};
