#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QTemporaryDir;
class zip_archive;

// Installs one configuration archive into the "configs" directory of the
// per-user data location and records its directory, version and checksum.
//
// The install is all or nothing: every member is checked, unpacked into a
// staging directory and synced to the disk first (see DiskWait), then swapped
// in with the replaced files kept aside, and any failure puts the old files
// back. The staging directory, beside "configs", names the process of the run
// that installs: one a killed run left is removed by removeStagingLeftBy.
// Members with names that could reach outside the directory are refused
// before anything is written.
class ConfigZip
{
public:
    // When the members must be on the disk. Before they are swapped in,
    // unless no finished catalogue is in place to protect: then the install
    // is recorded as unfinished and CatalogueDiskSync brings it onto the disk.
    enum class DiskWait { BeforeSwap, Later };

    ConfigZip(const QByteArray &archive, const QString &md5sum, int version, DiskWait diskWait = DiskWait::BeforeSwap);
    virtual ~ConfigZip();

    // A checksum mismatch installs nothing and returns normally; every other
    // failure throws ConfigZipWriteException and leaves the installed files
    // and settings as they were.
    void execute();

    static bool isAcceptableMemberName(const QString &name);
    // Removes the staging directories in the per-user data location of the
    // runs that `runHasEnded` (given the run's process id), with what they hold.
    static void removeStagingLeftBy(const std::function<bool(qint64 run)> &runHasEnded);

protected:
    // Seams for the failures the platform gives no way to provoke.
    virtual QString writableDataLocation() const;
    virtual bool enterDirectory(QDir &dir, const QString &path) const;

private:
    bool checksumMatches() const;
    QDir prepareConfigsDir(bool &created) const;
    QStringList stageMembers(const zip_archive &zip, const QDir &configsDir, const QDir &staging) const;
    void replaceMembers(const QStringList &names, const QDir &configsDir, const QDir &staging) const;
    void recordInstallation(const QDir &configsDir) const;

    QByteArray m_archive;
    QString m_md5sum;
    int m_version;
    DiskWait m_diskWait;
};
