/*
 * Sends every Qt log message to log_0.txt in a logs folder under the application's data location,
 * with owner-only permissions. When log_0 grows past the size limit, the older logs shift up one
 * number and the oldest beyond the limit is deleted. A static currentHandler names the active
 * instance, and the static messageOutput forwards each record to it under a mutex. Each instance
 * remembers the Qt handler and the file handler it replaced and puts both back in
 * switchBackToPreviousHandler.
 */
#include "app/FileMessageHandler.h"

#include "app/AppLogging.h"
#include "app/FileMessageHandlerException.h"
#include "prefs/OwnerOnlyFile.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStandardPaths>

const QString FileMessageHandler::fileNameNoExtension = QStringLiteral("log_");
const QString FileMessageHandler::fileExtension = QStringLiteral(".txt");
const QString FileMessageHandler::firstLogNumber = QStringLiteral("0");
const int FileMessageHandler::maxLogListSize = 5;
// 20971520 bytes is 20 × 1024 × 1024, that is 20 MiB.
const qint64 FileMessageHandler::maximumFileSizeBytes = 20971520;
// The pattern matches log_0.txt through log_5.txt at the end of a name; capture 1 is the single
// digit used to renumber a log.
const QString FileMessageHandler::logsNamePattern =
    FileMessageHandler::fileNameNoExtension + QStringLiteral("([") + FileMessageHandler::firstLogNumber
    + QStringLiteral("-") + QString::number(FileMessageHandler::maxLogListSize) + QStringLiteral("]{1})")
    + FileMessageHandler::fileExtension + QStringLiteral("$");
// The pattern matches names of the form log_, eight digits, a dash, six digits, .txt; such files
// are only ever removed.
const QString FileMessageHandler::logsNamePatternWithTimestamp =
    FileMessageHandler::fileNameNoExtension + QStringLiteral("\\d{8}\\-\\d{6}") + FileMessageHandler::fileExtension
    + QStringLiteral("$");

// This is read by messageOutput; when it is null, every record is dropped.
FileMessageHandler *FileMessageHandler::currentHandler = nullptr;

// If the directory cannot be made or entered, nothing is installed and Qt's previous handler stays
// in place. The message handler is installed last, after the file is open and the stream exists,
// because the first record may arrive at once.
FileMessageHandler::FileMessageHandler()
{
    try {
        m_logDirectory = getLogDirectory();
    } catch (const FileMessageHandlerException &e) {
        qCWarning(lcApp) << "FileMessageHandler error, log can not be written:" << e.message;
        return;
    }
    removeOldLogs(m_logDirectory);
    // Logs of an older build may be readable by others.
    for (const QFileInfo &log : getAllLogs(m_logDirectory))
        OwnerOnlyFile::restrictToOwner(log.absoluteFilePath());
    if (!prepareLogFile())
        return;
    m_stream = QSharedPointer<QTextStream>::create(&m_file);
    m_stream->setCodec("UTF-8");
    qCDebug(lcApp) << "FileMessageHandler: installing...";
    m_previousHandler = qInstallMessageHandler(messageOutput);
    m_previousFileHandler = currentHandler;
    currentHandler = this;
}

FileMessageHandler::~FileMessageHandler()
{
    switchBackToPreviousHandler();
    m_stream.reset();
}

QString FileMessageHandler::logFileName()
{
    return fileNameNoExtension + firstLogNumber + fileExtension;
}

// The folder is created and restricted again on every call. Failure to find, create or enter it
// throws FileMessageHandlerException, which each caller here catches.
QDir FileMessageHandler::getLogDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
    if (base.isEmpty())
        throw FileMessageHandlerException(QStringLiteral("Can't write to QStandardPaths::DataLocation"));
    const QString path = base + QStringLiteral("/logs");
    QDir dir;
    if (!dir.mkpath(path))
        throw FileMessageHandlerException(QStringLiteral("Can't create ") + path);
    if (!dir.cd(path))
        throw FileMessageHandlerException(QStringLiteral("Can't go into ") + path);
    // The logs hold the engine's management dialogue: for this user's eyes only.
    OwnerOnlyFile::restrictToOwner(path);
    return dir;
}

QFileInfo FileMessageHandler::getCurrentLog()
{
    try {
        return QFileInfo(getLogDirectory(), logFileName());
    } catch (const FileMessageHandlerException &e) {
        qCWarning(lcApp) << "FileMessageHandler error, log can not be found:" << e.message;
        // On failure an empty QFileInfo is returned.
        return QFileInfo();
    }
}

bool FileMessageHandler::removeAllLogs()
{
    try {
        const QDir dir = getLogDirectory();
        removeOldLogs(dir);
        bool allRemoved = true;
        for (const QFileInfo &log : getAllLogs(dir))
            allRemoved = removeFileOrPrintError(log) && allRemoved;
        return allRemoved;
    } catch (const FileMessageHandlerException &e) {
        qCDebug(lcApp) << "Error while deleting log files:" << e.message;
        return false;
    }
}

namespace {
QFileInfoList filesMatching(const QDir &dir, const QString &pattern, QDir::SortFlags sort)
{
    const QRegularExpression expression(pattern);
    QFileInfoList matching;
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files, sort)) {
        if (expression.match(file.fileName()).hasMatch())
            matching.append(file);
    }
    return matching;
}
} // namespace

QFileInfoList FileMessageHandler::getAllLogs(const QDir &dir)
{
    // Sorting by name puts log_0 first and the highest number last, and rotateLogsIfNeeded relies
    // on that order.
    return filesMatching(dir, logsNamePattern, QDir::Name | QDir::IgnoreCase);
}

QFileInfoList FileMessageHandler::getAllOldLogsWithTimestamp(const QDir &dir)
{
    // Reversed name order puts the newest timestamp first, so keep counts from the newest.
    return filesMatching(dir, logsNamePatternWithTimestamp, QDir::Name | QDir::Reversed);
}

bool FileMessageHandler::removeFileOrPrintError(const QFileInfo &file)
{
    if (QFile::remove(file.absoluteFilePath()))
        return true;
    qCDebug(lcApp) << "FileMessageHandler error, can not remove log file:" << file.absoluteFilePath();
    return false;
}

void FileMessageHandler::removeOldLogs(const QDir &dir)
{
    const QFileInfo unnumbered(dir, fileNameNoExtension + fileExtension);
    if (unnumbered.exists())
        removeFileOrPrintError(unnumbered);
    // A keep of 0 removes every timestamped log.
    removeOldLogsWithTimestamps(dir, 0);
}

void FileMessageHandler::removeOldLogsWithTimestamps(const QDir &dir, int keep)
{
    const QFileInfoList leftovers = getAllOldLogsWithTimestamp(dir);
    // A negative keep is treated as 0.
    for (int i = qMax(keep, 0); i < leftovers.size(); ++i)
        removeFileOrPrintError(leftovers.at(i));
}

bool FileMessageHandler::prepareLogFile()
{
    if (m_file.isOpen())
        m_file.close();
    m_file.setFileName(m_logDirectory.absoluteFilePath(logFileName()));
    // A full log that cannot move keeps its lines but takes no more: it would
    // grow without bound, and every record would try to move it again.
    if (!rotateLogsIfNeeded()) {
        qCWarning(lcApp) << "FileMessageHandler: Can't rotate, so no longer writes to:" << m_file.fileName();
        return false;
    }
    // Renames keep a file's mode, so the rotated logs stay owner-only too.
    OwnerOnlyFile::createIfMissing(m_file.fileName());
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCWarning(lcApp) << "FileMessageHandler: Can't write to:" << m_file.fileName();
        return false;
    }
    return true;
}

bool FileMessageHandler::rotateLogsIfNeeded()
{
    QFileInfoList logs = getAllLogs(m_logDirectory);
    // No rotation happens when there are no logs, when log_0 is absent (for example, only log_1
    // exists), or when log_0 is under the limit.
    if (logs.isEmpty() || logs.first().fileName() != logFileName() || logs.first().size() < maximumFileSizeBytes)
        return true;
    // At most four numbered logs are left here, so the renames below end at log_4.
    while (logs.size() >= maxLogListSize)
        removeFileOrPrintError(logs.takeLast());
    const QRegularExpression pattern(logsNamePattern);
    // Renaming runs from the highest number down. With log_0 to log_3 left, log_3 becomes log_4
    // first, and no rename ever lands on a file that still exists.
    while (!logs.isEmpty()) {
        const QFileInfo log = logs.takeLast();
        bool numbered = false;
        const int number = pattern.match(log.fileName()).captured(1).toInt(&numbered, 10);
        // A log that cannot be moved stays where it is: its lines are kept and
        // the files below it, which cannot move either, keep theirs.
        if (!numbered) {
            qCDebug(lcApp) << "FileMessageHandler error, can not parse correctly the logfile name:"
                           << log.absoluteFilePath();
            continue;
        }
        const QString target =
            m_logDirectory.absoluteFilePath(fileNameNoExtension + QString::number(number + 1) + fileExtension);
        if (!QFile::rename(log.absoluteFilePath(), target))
            qCDebug(lcApp) << "FileMessageHandler error, can not rename the logfile:" << log.absoluteFilePath()
                           << "into" << target;
    }
    // Success means only that log_0 is now gone, so a fresh one can be created.
    return !QFileInfo::exists(m_logDirectory.absoluteFilePath(logFileName()));
}

void FileMessageHandler::messageOutput(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Qt's own threads log too; one record at a time keeps the stream and the
    // rotation consistent.
    static QMutex lock;
    const QMutexLocker locker(&lock);
    // With no current handler, the record is dropped.
    if (currentHandler)
        currentHandler->handle(type, context, message);
}

void FileMessageHandler::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // When no log is open, the record goes to the handler that was in place before, if there was
    // one.
    if (!m_file.isOpen()) {
        if (m_previousHandler)
            m_previousHandler(type, context, message);
        return;
    }
    // The size is checked before each write, so a log can pass the limit by one record before it
    // rotates.
    if (m_file.size() > maximumFileSizeBytes && !prepareLogFile()) {
        const QtMessageHandler previous = m_previousHandler;
        switchBackToPreviousHandler();
        qCWarning(lcApp) << "FileMessageHandler error: switched back to previous handler";
        // The record that found the log unwritable still reaches a destination.
        if (previous)
            previous(type, context, message);
        return;
    }
    const QString formatted = qFormatLogMessage(type, context, message);
    // A null formatted string is dropped without writing.
    if (formatted.isNull())
        return;
    // The clock starts at the first record written. m_repeats gets the record with the
    // milliseconds since then and gives back zero or more lines to write.
    if (!m_clock.isValid())
        m_clock.start();
    for (const QString &line : m_repeats.take(formatted, m_clock.elapsed()))
        *m_stream << line << "\n";
    // The stream is flushed after every record, so the file is current after each message.
    m_stream->flush();
}

void FileMessageHandler::switchBackToPreviousHandler()
{
    qCDebug(lcApp) << "FileMessageHandler: switch back to previous handler";
    qCDebug(lcApp) << "FileMessageHandler: closing log file";
    if (m_file.isOpen())
        m_file.close();
    if (m_previousHandler) {
        qInstallMessageHandler(m_previousHandler);
        // The stored pointer is cleared, so a second call, for example from the destructor after
        // handle() gave up, reinstalls nothing.
        m_previousHandler = nullptr;
        qCDebug(lcApp) << "FileMessageHandler: back to previous log message handler";
    }
    // currentHandler is restored only when this instance is the current one.
    if (currentHandler == this)
        currentHandler = m_previousFileHandler;
}
