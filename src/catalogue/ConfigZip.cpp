/*
 * Installs a configuration archive into "<data location>/configs". After the MD5 check, every
 * member is written to a staging folder beside that folder and then renamed over its target, with
 * the replaced files kept aside so that a failed rename puts the earlier ones back. stage() and
 * swapIn() do the two halves for execute(), and record() stores the folder, version and sum,
 * marking the install unfinished for CatalogueDiskSync. A failure after the checksum throws
 * ConfigZipWriteException, having dropped the staging and any configs folder made only for this
 * attempt.
 */
#include "catalogue/ConfigZip.h"

#include "catalogue/CatalogueDiskSync.h"
#include "catalogue/CatalogueLogging.h"
#include "catalogue/ConfigZipWriteException.h"
#include "catalogue/HalvorixConfig.h"
#include "catalogue/zip_archive.h"
#include "catalogue/zip_exception.h"
#include "prefs/PreferenceStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

const QString unzipFailed = QStringLiteral("FATAL: Can not unzip the data");
const QString stagingPrefix = QStringLiteral("configs-staging-");

// Logs the line, then throws; callers that have already staged go through failAfterPreparing() so
// the staging is dropped first.
[[noreturn]] void fail(const QString &logLine, const QString &message)
{
    qCDebug(lcCatalogue).noquote() << logLine;
    throw ConfigZipWriteException(message);
}

bool renameOver(const QString &from, const QString &to)
{
    // rename() replaces an existing target in one step, so a reader sees either the old file or
    // the new one; it only works within one file system.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Keeps the current file aside without ever leaving the target missing.
bool keepAside(const QString &target, const QString &backup)
{
    // A hard link costs no copy; where links are refused a copy serves, and either way the target
    // stays where it is.
    if (::link(QFile::encodeName(target).constData(), QFile::encodeName(backup).constData()) == 0)
        return true;
    return QFile::copy(target, backup);
}

// A configuration folder that takes no file (read-only, or not this
// user's) refuses a member as opening it for writing there would.
bool folderRefuses(int error)
{
    // These errno values pick the "open for writing" message in replaceMembers(); any other value
    // picks the "write" message.
    return error == EACCES || error == EPERM || error == EROFS;
}

} // namespace

ConfigZip::ConfigZip(const QByteArray &bytes, const QString &expectedMd5sum, int archiveVersion)
    : m_archive(bytes)
    , m_md5sum(expectedMd5sum)
    , m_version(archiveVersion)
{
}

ConfigZip::~ConfigZip() = default;

bool ConfigZip::isAcceptableMemberName(const QString &name)
{
    // Refuses anything that could leave the configs folder: "sub/a.ovpn", "..\x" and even "a..b"
    // are refused, while "a.ovpn" passes.
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1Char('/'))
           && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String(".."));
}

QString ConfigZip::writableDataLocation() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation);
}

void ConfigZip::removeStagingLeftBy(const std::function<bool(qint64)> &runHasEnded)
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
    if (location.isEmpty())
        return;
    // What QTemporaryDir makes of the template.
    const QRegularExpression staging(QStringLiteral("^%1([1-9][0-9]*)-[A-Za-z0-9]{6}$").arg(stagingPrefix));
    const QDir dir(location);
    // A link named so is nobody's staging folder: what it leads to stays.
    for (const QString &name :
         dir.entryList({stagingPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks)) {
        // For example "configs-staging-4242-aB3xYz" captures 4242, the pid runHasEnded() is asked
        // about; a name without six trailing letters or digits is left alone.
        const QRegularExpressionMatch match = staging.match(name);
        if (!match.hasMatch() || !runHasEnded(match.captured(1).toLongLong()))
            continue;
        QDir leftover(dir.filePath(name));
        if (leftover.removeRecursively())
            qCDebug(lcCatalogue).noquote() << "ConfigZip: removed the staging directory" << name << "of an ended run";
    }
}

bool ConfigZip::enterDirectory(QDir &dir, const QString &path) const
{
    return dir.cd(path);
}

bool ConfigZip::execute()
{
    if (!stage())
        return false;
    // When a configuration is already in place and not yet marked, the mark is synced before any
    // file is swapped, so a start after an interruption in the middle of the swap finds the
    // install unfinished.
    if (HalvorixConfig::hasValidConfig() && !CatalogueDiskSync::isUnfinished()) {
        PreferenceStore settings;
        CatalogueDiskSync::recordUnfinished(settings);
        settings.sync();
    }
    swapIn();
    // Every completed install is marked unfinished; CatalogueDiskSync removes the mark once its
    // files are on the disk.
    record(true);
    return true;
}

bool ConfigZip::stage()
{
    qCDebug(lcCatalogue) << "ConfigZip/execute: size of config.zip:" << m_archive.size();
    // A mismatch returns false with nothing touched; every later failure throws instead.
    if (!checksumMatches())
        return false;
    m_configsDir = prepareConfigsDir(m_createdConfigsDir);
    qCDebug(lcCatalogue).noquote() << "ConfigZip/execute: configsDir=" + m_configsDir.absolutePath();

    // The staging folder sits in the data location beside configs, as in
    // "<data>/configs-staging-4242-XXXXXX", so the later renames stay within one file system, and
    // the pid lets removeStagingLeftBy() tell the folders of ended runs from those still running.
    const QString stagingTemplate = QStringLiteral("%1/%2%3-XXXXXX")
                                        .arg(QFileInfo(m_configsDir.absolutePath()).path(), stagingPrefix)
                                        .arg(QCoreApplication::applicationPid());
    m_staging = std::make_unique<QTemporaryDir>(stagingTemplate);
    if (!m_staging->isValid())
        failAfterPreparing("Can not create " + stagingTemplate, "Can not create " + stagingTemplate);
    try {
        const zip_archive zip(m_archive);
        m_names = stageMembers(zip);
    } catch (const zip_exception &) {
        failAfterPreparing(unzipFailed, unzipFailed);
    } catch (const ConfigZipWriteException &) {
        abandon();
        throw;
    }
    return true;
}

QStringList ConfigZip::stagedFiles() const
{
    const QDir staging(m_staging->path());
    QStringList paths;
    for (const QString &name : m_names)
        paths.append(staging.absoluteFilePath(name));
    return paths;
}

void ConfigZip::failUnsynced(const QString &path)
{
    // The configs folder's own path is reported as it is; a staged file's path is reported as its
    // target inside the configs folder.
    const QString target = path == configsPath() ? path : m_configsDir.absoluteFilePath(QFileInfo(path).fileName());
    failAfterPreparing(
        QStringLiteral("FATAL: Can not write to file: %1 - Error: %2").arg(target).arg(QFileDevice::WriteError),
        "FATAL: Can not write to file: " + target);
}

void ConfigZip::swapIn()
{
    try {
        replaceMembers();
    } catch (const ConfigZipWriteException &) {
        abandon();
        throw;
    }
    // The replaced files kept aside go with it.
    m_staging.reset();
}

QString ConfigZip::configsPath() const
{
    return m_configsDir.absolutePath();
}

bool ConfigZip::checksumMatches() const
{
    // toHex() gives lowercase digits and the comparison is exact, so an expected sum written in
    // capitals never matches.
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
    // Remembered so that abandon() removes the folder only when this attempt made it.
    created = !QFileInfo::exists(path);
    if (!QDir().mkpath(path))
        fail("ConfigZip/execute: Can not create " + path, "Can not create " + path);
    QDir dir;
    if (!enterDirectory(dir, path)) {
        // rmdir() removes only an empty folder, so no contents go with it.
        if (created)
            QDir().rmdir(path);
        fail("ConfigZip/execute: Can not cd into " + path, "Can not cd into " + path);
    }
    return dir;
}

void ConfigZip::abandon()
{
    // When destroyed, QTemporaryDir removes its folder, including the staged files and the copies
    // kept aside.
    m_staging.reset();
    // A directory made for this attempt alone would make the failed install
    // look like an installed configuration.
    if (m_createdConfigsDir)
        QDir().rmdir(m_configsDir.absolutePath());
}

void ConfigZip::failAfterPreparing(const QString &logLine, const QString &message)
{
    abandon();
    fail(logLine, message);
}

QStringList ConfigZip::stageMembers(const zip_archive &zip) const
{
    // Every name is checked before any member is written, so a bad name anywhere in the archive
    // leaves the staging empty.
    for (const zip_file &file : zip.files) {
        if (!isAcceptableMemberName(file.name)) {
            fail("FATAL: Refusing member name of config.zip: \"" + file.name + '"',
                 "FATAL: Refusing member name of config.zip: " + file.name);
        }
    }

    // A staged file is the member's temporary copy, private to this install:
    // its rename over the target (replaceMembers) is its commit.
    const QDir staging(m_staging->path());
    QStringList names;
    for (const zip_file &file : zip.files) {
        qCDebug(lcCatalogue).noquote() << "unpacking " + file.name;
        const QByteArray bytes = zip.get_file_data(file);
        const QString target = m_configsDir.absoluteFilePath(file.name);

        QFile out(staging.absoluteFilePath(file.name));
        if (!out.open(QIODevice::WriteOnly)) {
            fail(QStringLiteral("FATAL: Can not open file for writing: %1 - Error: %2").arg(target).arg(out.error()),
                 "FATAL: Can not open file for writing: " + target);
        }
        // A short write or a failed flush fails the whole install.
        if (out.write(bytes) != bytes.size() || !out.flush()) {
            fail(QStringLiteral("FATAL: Can not write to file: %1 - Error: %2").arg(target).arg(out.error()),
                 "FATAL: Can not write to file: " + target);
        }
        // A name repeated in the archive is listed once; its later member was written over the
        // earlier staged copy, so the last one wins.
        if (!names.contains(file.name))
            names.append(file.name);
    }
    return names;
}

void ConfigZip::replaceMembers() const
{
    const QDir staging(m_staging->path());
    const QString backupPath = staging.absoluteFilePath(QStringLiteral(".replaced"));
    // An archive with no members makes no backup folder and changes nothing.
    if (!m_names.isEmpty() && !QDir().mkdir(backupPath))
        fail("ConfigZip/execute: Can not create " + backupPath, "Can not create " + backupPath);
    const QDir backups(backupPath);

    QStringList replaced;
    QStringList added;
    for (const QString &name : m_names) {
        const QString target = m_configsDir.absoluteFilePath(name);
        // isSymLink() also counts a link whose target is gone, which exists() alone would miss.
        const bool existed = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
        // A name with nothing at its target has nothing to keep aside, and it counts as added once
        // renamed.
        const bool keptAside = !existed || keepAside(target, backups.absoluteFilePath(name));
        if (keptAside && renameOver(staging.absoluteFilePath(name), target)) {
            (existed ? replaced : added).append(name);
            continue;
        }

        // Captured at once, before the restoring calls below can overwrite it.
        const int error = errno;
        // Replaced targets get their kept-aside files renamed back and added ones are removed, so
        // the folder holds its earlier files again; a restore that fails is only logged.
        for (const QString &done : qAsConst(replaced)) {
            if (!renameOver(backups.absoluteFilePath(done), m_configsDir.absoluteFilePath(done)))
                qCWarning(lcCatalogue).noquote()
                    << "ConfigZip/execute: Can not restore " + m_configsDir.absoluteFilePath(done);
        }
        for (const QString &done : qAsConst(added))
            QFile::remove(m_configsDir.absoluteFilePath(done));
        const QString failure = folderRefuses(error) ? QStringLiteral("FATAL: Can not open file for writing: ")
                                                     : QStringLiteral("FATAL: Can not write to file: ");
        fail(failure + target + QStringLiteral(" - Error: ") + QString::number(error), failure + target);
    }
}

void ConfigZip::record(bool unfinished) const
{
    PreferenceStore settings;
    // Written after the swap, so the preferences name a version only once its files are in place.
    settings.setValue(QStringLiteral("config/configDir"), configsPath());
    settings.setValue(QStringLiteral("config/version"), m_version);
    settings.setValue(QStringLiteral("config/md5sum"), m_md5sum);
    if (unfinished)
        CatalogueDiskSync::recordUnfinished(settings);
    settings.sync();
}
