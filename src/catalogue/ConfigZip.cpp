#include "catalogue/ConfigZip.h"

#include "catalogue/CatalogueDiskSync.h"
#include "catalogue/CatalogueLogging.h"
#include "catalogue/ConfigZipWriteException.h"
#include "catalogue/zip_archive.h"
#include "catalogue/zip_exception.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

const QString unzipFailed = QStringLiteral("FATAL: Can not unzip the data");
const QString stagingPrefix = QStringLiteral("configs-staging-");

[[noreturn]] void fail(const QString &logLine, const QString &message)
{
    qCDebug(lcCatalogue).noquote() << logLine;
    throw ConfigZipWriteException(message);
}

bool renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Keeps the current file aside without ever leaving the target missing.
bool keepAside(const QString &target, const QString &backup)
{
    if (::link(QFile::encodeName(target).constData(), QFile::encodeName(backup).constData()) == 0)
        return true;
    return QFile::copy(target, backup);
}

// A configuration folder that takes no file (read-only, or not this
// user's) refuses a member as opening it for writing there would.
bool folderRefuses(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

} // namespace

ConfigZip::ConfigZip(const QByteArray &bytes, const QString &expectedMd5sum, int archiveVersion, DiskWait diskWait)
    : m_archive(bytes)
    , m_md5sum(expectedMd5sum)
    , m_version(archiveVersion)
    , m_diskWait(diskWait)
{
}

ConfigZip::~ConfigZip() = default;

bool ConfigZip::isAcceptableMemberName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1Char('/'))
           && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String(".."));
}

void ConfigZip::removeStagingLeftBy(const std::function<bool(qint64)> &runHasEnded)
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
    if (location.isEmpty())
        return;
    // What QTemporaryDir makes of the template.
    const QRegularExpression staging(QStringLiteral("^%1([1-9][0-9]*)-[A-Za-z0-9]{6}$").arg(stagingPrefix));
    const QDir dir(location);
    for (const QString &name : dir.entryList({stagingPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden)) {
        const QRegularExpressionMatch match = staging.match(name);
        if (!match.hasMatch() || !runHasEnded(match.captured(1).toLongLong()))
            continue;
        QDir leftover(dir.filePath(name));
        if (leftover.removeRecursively())
            qCDebug(lcCatalogue).noquote() << "ConfigZip: removed the staging directory" << name << "of an ended run";
    }
}

QString ConfigZip::writableDataLocation() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation);
}

bool ConfigZip::enterDirectory(QDir &dir, const QString &path) const
{
    return dir.cd(path);
}

void ConfigZip::execute()
{
    qCDebug(lcCatalogue) << "ConfigZip/execute: size of config.zip:" << m_archive.size();
    if (!checksumMatches())
        return;
    // An unfinished install goes onto the disk first: the members this one
    // keeps are among its files.
    if (m_diskWait == DiskWait::BeforeSwap)
        CatalogueDiskSync::finishNow();

    bool createdConfigsDir = false;
    const QDir configsDir = prepareConfigsDir(createdConfigsDir);
    qCDebug(lcCatalogue).noquote() << "ConfigZip/execute: configsDir=" + configsDir.absolutePath();

    try {
        const QString stagingTemplate = QStringLiteral("%1/%2%3-XXXXXX")
                                            .arg(QFileInfo(configsDir.absolutePath()).path(), stagingPrefix)
                                            .arg(QCoreApplication::applicationPid());
        QTemporaryDir staging(stagingTemplate);
        if (!staging.isValid())
            fail("ConfigZip/execute: Can not create " + stagingTemplate, "Can not create " + stagingTemplate);
        const QDir stagingDir(staging.path());

        QStringList names;
        try {
            const zip_archive zip(m_archive);
            names = stageMembers(zip, configsDir, stagingDir);
        } catch (const zip_exception &) {
            fail(unzipFailed, unzipFailed);
        }
        replaceMembers(names, configsDir, stagingDir);
    } catch (const ConfigZipWriteException &) {
        // A directory made for this attempt alone would make the failed
        // install look like an installed configuration.
        if (createdConfigsDir)
            QDir().rmdir(configsDir.absolutePath());
        throw;
    }
    recordInstallation(configsDir);
}

bool ConfigZip::checksumMatches() const
{
    const QString actual = QString::fromLatin1(QCryptographicHash::hash(m_archive, QCryptographicHash::Md5).toHex());
    if (actual == m_md5sum)
        return true;
    qCDebug(lcCatalogue) << "ConfigZip/execute: MD5 check failed, keeping current config!";
    qCDebug(lcCatalogue).noquote() << "ConfigZip/execute: expected: " + m_md5sum;
    qCDebug(lcCatalogue).noquote() << "ConfigZip/execute: actual:   " + actual;
    return false;
}

QDir ConfigZip::prepareConfigsDir(bool &created) const
{
    const QString location = writableDataLocation();
    if (location.isEmpty()) {
        fail(QStringLiteral("ConfigZip/execute: Can not determine path to a writeable data location"),
             QStringLiteral("Can not determine path to a writeable data location"));
    }
    const QString path = location + QStringLiteral("/configs");
    created = !QFileInfo::exists(path);
    if (!QDir().mkpath(path))
        fail("ConfigZip/execute: Can not create " + path, "Can not create " + path);
    QDir dir;
    if (!enterDirectory(dir, path)) {
        if (created)
            QDir().rmdir(path);
        fail("ConfigZip/execute: Can not cd into " + path, "Can not cd into " + path);
    }
    return dir;
}

QStringList ConfigZip::stageMembers(const zip_archive &zip, const QDir &configsDir, const QDir &staging) const
{
    for (const zip_file &file : zip.files) {
        if (!isAcceptableMemberName(file.name)) {
            fail("FATAL: Refusing member name of config.zip: \"" + file.name + '"',
                 "FATAL: Refusing member name of config.zip: " + file.name);
        }
    }

    // A staged file is the member's temporary copy, private to this install:
    // its rename over the target (replaceMembers) is its commit. The disk
    // takes every member's bytes at once: each write starts going out as
    // soon as it is made, and the syncs at the end wait for them all, rather
    // than the disk being waited for once per member.
    QStringList names;
    for (const zip_file &file : zip.files) {
        qCDebug(lcCatalogue).noquote() << "unpacking " + file.name;
        const QByteArray bytes = zip.get_file_data(file);
        const QString target = configsDir.absoluteFilePath(file.name);

        QFile out(staging.absoluteFilePath(file.name));
        if (!out.open(QIODevice::WriteOnly)) {
            fail(QStringLiteral("FATAL: Can not open file for writing: %1 - Error: %2").arg(target).arg(out.error()),
                 "FATAL: Can not open file for writing: " + target);
        }
        if (out.write(bytes) != bytes.size() || !out.flush()) {
            fail(QStringLiteral("FATAL: Can not write to file: %1 - Error: %2").arg(target).arg(out.error()),
                 "FATAL: Can not write to file: " + target);
        }
        ::sync_file_range(out.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
        if (!names.contains(file.name))
            names.append(file.name);
    }
    if (m_diskWait == DiskWait::Later)
        return names;
    for (const QString &name : qAsConst(names)) {
        if (!CatalogueDiskSync::syncToDisk(staging.absoluteFilePath(name))) {
            const QString target = configsDir.absoluteFilePath(name);
            fail(
                QStringLiteral("FATAL: Can not write to file: %1 - Error: %2").arg(target).arg(QFileDevice::WriteError),
                "FATAL: Can not write to file: " + target);
        }
    }
    return names;
}

void ConfigZip::replaceMembers(const QStringList &names, const QDir &configsDir, const QDir &staging) const
{
    const QString backupPath = staging.absoluteFilePath(QStringLiteral(".replaced"));
    if (!names.isEmpty() && !QDir().mkdir(backupPath))
        fail("ConfigZip/execute: Can not create " + backupPath, "Can not create " + backupPath);
    const QDir backups(backupPath);

    QStringList replaced;
    QStringList added;
    for (const QString &name : names) {
        const QString target = configsDir.absoluteFilePath(name);
        const bool existed = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
        const bool keptAside = !existed || keepAside(target, backups.absoluteFilePath(name));
        if (keptAside && renameOver(staging.absoluteFilePath(name), target)) {
            (existed ? replaced : added).append(name);
            continue;
        }

        const int error = errno;
        for (const QString &done : qAsConst(replaced)) {
            if (!renameOver(backups.absoluteFilePath(done), configsDir.absoluteFilePath(done)))
                qCWarning(lcCatalogue).noquote()
                    << "ConfigZip/execute: Can not restore " + configsDir.absoluteFilePath(done);
        }
        for (const QString &done : qAsConst(added))
            QFile::remove(configsDir.absoluteFilePath(done));
        const QString failure = folderRefuses(error) ? QStringLiteral("FATAL: Can not open file for writing: ")
                                                     : QStringLiteral("FATAL: Can not write to file: ");
        fail(failure + target + QStringLiteral(" - Error: ") + QString::number(error), failure + target);
    }
}

void ConfigZip::recordInstallation(const QDir &configsDir) const
{
    QSettings settings;
    settings.setValue(QStringLiteral("config/configDir"), configsDir.absolutePath());
    settings.setValue(QStringLiteral("config/version"), m_version);
    settings.setValue(QStringLiteral("config/md5sum"), m_md5sum);
    if (m_diskWait == DiskWait::Later)
        CatalogueDiskSync::recordUnfinished(settings);
    settings.sync();
}
