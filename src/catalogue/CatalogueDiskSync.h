#pragma once
#include <QObject>
#include <QStringList>
#include <QTimer>

class QSettings;

// A first install of the catalogue (none finished in place) goes in without
// waiting for the disk (ConfigZip::DiskWait::Later): waiting for each file
// there, one disk flush apiece, would hold a first start's window for as long
// as the disk is busy. Its files reach the disk here instead, one per turn of
// the event loop, and only then is the install recorded as finished. Until
// then it counts as unfinished: a start that finds it so (the program or the
// system ended first, and a file may have lost its bytes) installs the
// built-in catalogue again, and an install that waits for the disk finishes
// it first.
class CatalogueDiskSync : public QObject
{
    Q_OBJECT

public:
    explicit CatalogueDiskSync(QObject *parent = nullptr);

    // Whether the installed catalogue is recorded as not yet on the disk.
    static bool isUnfinished();
    // Records in `settings`, beside the install, that it is not yet on the disk.
    static void recordUnfinished(QSettings &settings);
    // Brings every file of an unfinished install onto the disk now and records
    // it as finished; false when a file could not be synced (it stays
    // unfinished).
    static bool finishNow();
    // Waits until the file's bytes are on the disk.
    static bool syncToDisk(const QString &path);

    // Starts the file-by-file sync when the installed catalogue is unfinished.
    void start();
    bool isActive() const;

private:
    static QStringList installedFiles();
    static void recordFinished();
    void syncNext();

    QTimer m_turn;
    QStringList m_files;
};
