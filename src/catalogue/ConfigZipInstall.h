#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class ConfigZip;
class FileSyncer;

// Installs an archive with the disk waited for between its steps, without
// holding the event loop (FileSyncer): the members are staged and synced,
// swapped in, the directory's entries synced, and only then is the install
// recorded. Cut short anywhere, by a crash or a power cut, it leaves every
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
    // Runs `step`; false, with failed() emitted, when it throws.
    bool succeeds(const std::function<void()> &step);

    std::unique_ptr<ConfigZip> m_zip;
    FileSyncer &m_syncer;
};
