#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class ConfigZip;
class FileSyncer;
class QThread;

// Installs an archive with the disk waited for between its steps, without
// holding the event loop (FileSyncer): the members are staged and synced,
// swapped in, the directory's entries synced, and only then is the install
// recorded. The steps that write, rename or remove files, which a busy disk
// holds, run on a thread of their own, one at a time; the event loop only
// hears of their ends. Cut short anywhere, by a crash or a power cut, it leaves every
// member either the old one or the new one whole, and the previous version
// recorded: the next check finds the archive new again and installs it once
// more.
class ConfigZipInstall : public QObject
{
    Q_OBJECT

public:
    ConfigZipInstall(std::unique_ptr<ConfigZip> zip, FileSyncer &syncer, QObject *parent = nullptr);
    ~ConfigZipInstall() override;

    // Exactly one of the signals follows, from the event loop.
    void start();

signals:
    // Installed; or nothing to install, the checksum not matching.
    void finished();
    // A ConfigZipWriteException's message; the settings still name the
    // version installed before.
    void failed(const QString &message);

private:
    void stage();
    void swapIn(const QStringList &unsynced);
    void record(const QStringList &unsynced);
    // Throws as ConfigZip does for a file that did not reach the disk.
    void failIfAny(const QStringList &unsynced);
    // Runs `step` on the install's thread, then `next` here from the event
    // loop; failed() instead when the step throws.
    void runAside(const std::function<void()> &step, const std::function<void()> &next);

    std::unique_ptr<ConfigZip> m_zip;
    FileSyncer &m_syncer;
    std::unique_ptr<QThread> m_aside;
    // What the step on the thread found: whether the archive matched its checksum, its failure.
    bool m_matches = false;
    bool m_failed = false;
    QString m_failure;
};
