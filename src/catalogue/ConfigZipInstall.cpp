/*
 * Runs one ConfigZip install as a chain of steps, each started from the end of the one before:
 * stage on a thread, sync the staged files through FileSyncer, swap in on a thread, sync the
 * configs directory, then record on a thread. A step's thread ends on the event loop, which emits
 * failed() with the caught message or starts the next step. A checksum mismatch at staging emits
 * finished() with nothing installed. Paths FileSyncer could not sync become a
 * ConfigZipWriteException on the next step's thread.
 */
#include "catalogue/ConfigZipInstall.h"

#include "catalogue/ConfigZip.h"
#include "catalogue/ConfigZipWriteException.h"
#include "catalogue/FileSyncer.h"

#include <QThread>
#include <QTimer>

ConfigZipInstall::ConfigZipInstall(std::unique_ptr<ConfigZip> zip, FileSyncer &syncer, QObject *parent)
    : QObject(parent)
    , m_zip(std::move(zip))
    , m_syncer(syncer)
{
}

ConfigZipInstall::~ConfigZipInstall()
{
    // A step under way ends before the archive it works on goes.
    if (m_aside)
        m_aside->wait();
}

void ConfigZipInstall::start()
{
    // A zero timer makes the first step, and so either signal, come from the event loop, never
    // from inside start().
    QTimer::singleShot(0, this, &ConfigZipInstall::stage);
}

void ConfigZipInstall::stage()
{
    runAside([this] { m_matches = m_zip->stage(); },
             [this] {
                 if (!m_matches) {
                     emit finished();
                     return;
                 }
                 // Only a matching archive goes on; its staged files must be on the disk before
                 // swapIn() replaces installed ones.
                 m_syncer.sync(m_zip->stagedFiles(), this, [this](const QStringList &unsynced) { swapIn(unsynced); });
             });
}

void ConfigZipInstall::swapIn(const QStringList &unsynced)
{
    runAside(
        [this, unsynced] {
            // Throws before swapIn(), so installed files are never replaced by staged ones that
            // did not reach the disk.
            failIfAny(unsynced);
            m_zip->swapIn();
        },
        [this] {
            m_syncer.sync({m_zip->configsPath()}, this, [this](const QStringList &unsynced) { record(unsynced); });
        });
}

void ConfigZipInstall::record(const QStringList &unsynced)
{
    runAside(
        [this, unsynced] {
            failIfAny(unsynced);
            // Recorded as finished: the members and the directory's entries were both synced
            // before this step.
            m_zip->record(false);
        },
        [this] { emit finished(); });
}

void ConfigZipInstall::failIfAny(const QStringList &unsynced)
{
    if (!unsynced.isEmpty())
        m_zip->failUnsynced(unsynced.first());
}

void ConfigZipInstall::runAside(const std::function<void()> &step, const std::function<void()> &next)
{
    // Resetting the pointer destroys the QThread, so a thread still running must end first.
    if (m_aside)
        m_aside->wait();
    m_aside.reset(QThread::create([this, step] {
        try {
            step();
        } catch (const ConfigZipWriteException &e) {
            // Written on the thread and read in the finished handler only after wait(), so the
            // read sees these values.
            m_failure = e.getMessage();
            m_failed = true;
        }
    }));
    connect(m_aside.get(), &QThread::finished, this, [this, next] {
        // The finished signal can come before run() has fully returned; wait() makes the thread's
        // end sure.
        m_aside->wait();
        if (m_failed)
            emit failed(m_failure);
        else
            next();
    });
    m_aside->start();
}
