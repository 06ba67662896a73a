#pragma once

#include <QObject>

#include <memory>

class QThread;

// Installs the catalogue built into the program (LocalConfigSource) on a
// thread of its own, so that a start shows its window meanwhile: beside a
// busy disk, writing the files and renaming them in waits on the disk, and
// the window would wait with it. What reads the catalogue reads it again once
// finished() tells that an install put one in place.
class BuiltInCatalogueInstall : public QObject
{
    Q_OBJECT

public:
    explicit BuiltInCatalogueInstall(QObject *parent = nullptr);
    // Waits for an install under way.
    ~BuiltInCatalogueInstall() override;

    // Once: the install starts, and finished() follows from the event loop.
    void start();
    // Waits for an install under way; finished() does not follow any more.
    void stop();
    // Started, and neither finished() nor stop() came yet.
    bool isRunning() const;

signals:
    // `installed`: a catalogue was put in place (none was, or an older one).
    void finished(bool installed);

private:
    void ended();

    std::unique_ptr<QThread> m_thread;
    // Written by the install's thread, read once it has ended.
    bool m_installed = false;
    bool m_stopped = false;
    bool m_over = false;
};
