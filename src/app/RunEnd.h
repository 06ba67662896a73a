#pragma once

#include <QString>
#include <QVector>

#include <functional>

// The end of a run as one list of named steps: the restores and writes that
// put the system and the shared records back, run once and in the order they
// were added, each logged with its time. Its holder runs it while the run's
// services are all still there; the teardown after it only checks that it ran.
class RunEnd
{
public:
    using Step = std::function<void()>;

    void add(const QString &name, Step step);
    // Every step in order, the first time; later calls do nothing.
    void run();
    bool hasRun() const { return m_ran; }

private:
    struct NamedStep
    {
        QString name;
        Step step;
    };

    QVector<NamedStep> m_steps;
    bool m_ran = false;
};
