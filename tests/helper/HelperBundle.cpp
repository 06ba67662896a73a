/*
 * Builds a throw-away application bundle in a temporary directory from the built helper, engines,
 * platform programs and test launcher, owned by root with the modes an install gives, and runs the
 * helper through the launcher inside it. create must succeed first: the copy and run methods use
 * paths under m_contents, which it sets, and the run folders it makes. run assembles the command
 * from the launcher and helper paths, may wrap it in setpriv and ip netns exec, passes the listen
 * sockets through an environment variable and collects exit code and output.
 */
#include "HelperBundle.h"

#include "helper/SecurityCheck.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Replaces any file at the target, then gives it to root and the given mode; chown to root needs
// root, so this fails for other users.
bool copyFile(const QString &from, const QString &to, mode_t mode)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    // QFile::copy does not overwrite, so an existing target is removed first.
    QFile::remove(to);
    return QFile::copy(from, to) && chown(QFile::encodeName(to).constData(), 0, 0) == 0
           && chmod(QFile::encodeName(to).constData(), mode) == 0;
}

// Copies every file and subdirectory recursively, files with mode 0755 and root ownership,
// stopping at the first failure.
bool copyTree(const QString &from, const QString &to)
{
    const QDir source(from);
    QDir().mkpath(to);
    // Without QDir::Hidden in the filter, hidden entries are not copied.
    for (const QFileInfo &entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + "/" + entry.fileName();
        if (entry.isDir() ? !copyTree(entry.filePath(), target) : !copyFile(entry.filePath(), target, 0755))
            return false;
    }
    return true;
}

} // namespace

// QTemporaryDir replaces XXXXXX with a unique suffix and removes the directory with the object.
HelperBundle::HelperBundle()
    : m_dir(QDir::tempPath() + "/stelvane-test-XXXXXX")
{
}

bool HelperBundle::isRoot()
{
    // Effective uid, so a set-uid runner counts as root.
    return geteuid() == 0;
}

bool HelperBundle::create(const QString &name, QString *reason)
{
    const QString build = QStringLiteral(STELVANE_BUILD_BUNDLE);
    m_contents = m_dir.path() + "/" + name + ".app";
    // Reachable by nobody, as an installed application is.
    chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
    // Source, place in the bundle and mode for each file; the helper gets 04555 (set-uid, read and
    // execute for all), Info.plist 0644.
    const struct
    {
        QString from;
        QString to;
        mode_t mode;
    } files[] = {
        {QStringLiteral(STELVANE_LAUNCHER), launcher(), 0755},
        {build + "/Helpers/Stelvane", helper(), 04555},
        {build + "/Helpers/openvpn_v2_4", m_contents + "/Contents/Helpers/openvpn_v2_4", 0755},
        {build + "/Helpers/openconnect", m_contents + "/Contents/Helpers/openconnect", 0755},
        {build + "/Resources/app/bin/vpnc-script", m_contents + "/Contents/Resources/app/bin/vpnc-script", 0755},
        {build + "/Info.plist", m_contents + "/Contents/Info.plist", 0644},
    };
    for (const auto &file : files) {
        if (!copyFile(file.from, file.to, file.mode)) {
            *reason = "cannot copy " + file.from + " to " + file.to;
            return false;
        }
    }
    if (!copyTree(build + "/Platform", m_contents + "/Contents/Platform")) {
        *reason = "cannot copy the platform programs";
        return false;
    }
    // mkpath made the directories with the test's umask; open them up.
    QProcess::execute("chmod", {"-R", "go+rX", m_contents});
    // Each user gets a 0700 run folder it owns, 65534 being the uid and gid used for Nobody here
    // and in run; mkdir fails on an existing folder, so create cannot be repeated on one bundle.
    for (const User user : {User::Root, User::Nobody}) {
        const QByteArray folder = QFile::encodeName(runFolder(user));
        const uid_t owner = user == User::Root ? 0 : 65534;
        if (mkdir(folder.constData(), 0700) != 0 || chown(folder.constData(), owner, owner) != 0) {
            *reason = "cannot make the private folder " + runFolder(user);
            return false;
        }
    }
    return true;
}

QString HelperBundle::runFolder(User user) const
{
    return m_dir.path() + (user == User::Root ? "/run-root" : "/run-nobody");
}

bool HelperBundle::copyLauncherTo(const QString &path) const
{
    // The recursive chmod runs again so directories made inside the bundle by the copy become
    // readable by others.
    return copyFile(launcher(), path, 0755) && QProcess::execute("chmod", {"-R", "go+rX", m_contents}) == 0;
}

bool HelperBundle::copyHelperTo(const QString &path) const
{
    // The last chmod sets 04555 again after the recursive one, so the set-uid mode is what stays
    // on the copy.
    return copyFile(helper(), path, 04555) && QProcess::execute("chmod", {"-R", "go+rX", m_contents}) == 0
           && chmod(QFile::encodeName(path).constData(), 04555) == 0;
}

QByteArray HelperBundle::authenticationLines(qint64 offsetMs)
{
    // Milliseconds since the epoch, moved by offsetMs; a negative offset gives a past stamp.
    const qint64 timestamp = QDateTime::currentMSecsSinceEpoch() + offsetMs;
    return QByteArray::number(timestamp) + "\n"
           + QByteArray::fromStdString(stelvane::SecurityCheck::tokenDigest(timestamp)) + "\n";
}

QByteArray HelperBundle::token(qint64 offsetMs)
{
    return authenticationLines(offsetMs) + ENGINE_SECRET + "\n";
}

HelperBundle::Result HelperBundle::run(const QStringList &arguments, const QByteArray &input, User user,
                                       const QString &launcherPath, const QString &helperPath, const QString &netns,
                                       bool closeInput) const
{
    // Empty paths fall back to the bundle's own launcher and helper.
    QStringList command = {launcherPath.isEmpty() ? launcher() : launcherPath};
    command << (helperPath.isEmpty() ? helper() : helperPath)
            << QStringList(arguments).replaceInStrings(RUN_FOLDER, runFolder(user));
    if (user == User::Nobody)
        command = QStringList {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"} + command;
    if (!netns.isEmpty())
        command = QStringList {"ip", "netns", "exec", netns} + command;
    QProcess process;
    QStringList sockets;
    for (const QString &name : m_listenSockets)
        sockets << runFolder(user) + "/" + name;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Full socket paths in the user's run folder, joined by commas; with no names the variable is
    // set but holds nothing.
    environment.insert("STELVANE_TEST_LISTEN", sockets.join(','));
    process.setProcessEnvironment(environment);
    // takeFirst splits off the program, which after wrapping is ip or setpriv when those are used.
    process.start(command.takeFirst(), command);
    Result result;
    // A process that does not start within 10 s gives exitCode -1 and no output.
    if (!process.waitForStarted(10000))
        return result;
    process.write(input);
    // Closing the write channel sends end of file; with closeInput false the child's input stays
    // open.
    if (closeInput)
        process.closeWriteChannel();
    process.waitForFinished(60000);
    // Waits up to 60 s; a crash gives exitCode -1, and output and errors are read either way.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
