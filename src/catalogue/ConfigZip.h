#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

#include <memory>

class QTemporaryDir;
class zip_archive;

// Installs one configuration archive into the "configs" directory of the
// per-user data location and records its directory, version and checksum.
//
// The install is all or nothing: every member is checked and unpacked into a
// staging directory first, then swapped in with the replaced files kept
// aside, and any failure puts the old files back. The staging directory,
// beside "configs", names the process of the run that installs: one a killed
// run left is removed by removeStagingLeftBy. Members with names that could
// reach outside the directory are refused before anything is written.
//
// When its files reach the disk is the caller's: execute() takes every step
// at once and records the install as unfinished (CatalogueDiskSync brings it
// there afterwards); ConfigZipInstall takes the steps one by one with the
// disk waited for between them, without holding the event loop.
class ConfigZip
{
public:
    ConfigZip(const QByteArray &archive, const QString &md5sum, int version);
    virtual ~ConfigZip();

    // Every step without waiting for the disk. A finished install in place is
    // recorded as unfinished before its files are replaced: the replaced ones
    // are gone before the new ones are on the disk. A checksum mismatch
    // installs nothing and returns false; every other failure throws
    // ConfigZipWriteException and leaves the installed files and settings as
    // they were.
    bool execute();

    // The steps, each throwing as execute() does. Checks the archive and
    // unpacks its members into the staging directory; false on a checksum
    // mismatch, with nothing to install.
    bool stage();
    // The staged files: on the disk before swapIn(), the install survives a
    // power cut.
    QStringList stagedFiles() const;
    // Throws as a member that could not be written: `path`, a staged file or
    // the configuration directory, did not reach the disk.
    [[noreturn]] void failUnsynced(const QString &path);
    // Replaces the installed members with the staged ones.
    void swapIn();
    // The configuration directory: its entries on the disk before record(),
    // a recorded install has its files in place after a power cut.
    QString configsPath() const;
    // Records the install; `unfinished`: its files may not be on the disk yet.
    void record(bool unfinished) const;

    static bool isAcceptableMemberName(const QString &name);
    // Removes the staging directories in the per-user data location of the
    // runs that `runHasEnded` (given the run's process id), with what they
    // hold; a link with such a name, and what it leads to, stay.
    static void removeStagingLeftBy(const std::function<bool(qint64 run)> &runHasEnded);

protected:
    // Seams for the failures the platform gives no way to provoke.
    virtual QString writableDataLocation() const;
    virtual bool enterDirectory(QDir &dir, const QString &path) const;

private:
    bool checksumMatches() const;
    QDir prepareConfigsDir(bool &created) const;
    QStringList stageMembers(const zip_archive &zip) const;
    void replaceMembers() const;
    // Drops the staged files, and the directory if this install made it.
    void abandon();
    [[noreturn]] void failAfterPreparing(const QString &logLine, const QString &message);

    QByteArray m_archive;
    QString m_md5sum;
    int m_version;
    QDir m_configsDir;
    bool m_createdConfigsDir = false;
    std::unique_ptr<QTemporaryDir> m_staging;
    QStringList m_names;
};
