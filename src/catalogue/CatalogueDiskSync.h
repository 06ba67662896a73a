#pragma once
#include <QObject>
#include <QStringList>

class FileSyncer;
class QSettings;

// An install that goes in without waiting for the disk (ConfigZip::execute:
// the built-in catalogue at a start, whose window waiting for each file's
// sync would wait as long as the disk is busy) is recorded as unfinished: a
// start that finds it so (the program or the system ended first, and a file
// may have lost its bytes) installs the built-in catalogue again. Its files
// and the folder's entries reach the disk here, through syncs the event loop
// does not wait on (FileSyncer), and only then is it recorded as finished.
class CatalogueDiskSync : public QObject
{
    Q_OBJECT

public:
    explicit CatalogueDiskSync(FileSyncer &syncer, QObject *parent = nullptr);

    // Whether the configuration folder may hold files not yet on the disk.
    static bool isUnfinished();
    // Records in `settings` that it may; the caller syncs them.
    static void recordUnfinished(QSettings &settings);

    // Brings an unfinished install onto the disk; nothing when none is. An
    // install made while it runs is brought there too before the record.
    void start();
    bool isActive() const;
    // The run ends: a sync under way records nothing more (its install stays
    // unfinished, and the next start brings it onto the disk).
    void stop();

private:
    static QStringList installedPaths();
    static void recordFinished();
    void synced(const QStringList &unsynced);

    FileSyncer &m_syncer;
    bool m_active = false;
    bool m_startAgain = false;
    bool m_stopped = false;
};
