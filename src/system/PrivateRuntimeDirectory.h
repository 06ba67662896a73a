#pragma once

#include <QString>
#include <QStringList>

// The folder of this user's own that holds the single-instance server's
// socket and its lock, and the engines' channels. A name in a folder that
// others can write to is theirs to take, block or remove first; this one
// only its user and root can.
class PrivateRuntimeDirectory
{
public:
    // Finds the folder for the socket `socketName` of `applicationName`:
    // XDG_RUNTIME_DIR when it is an absolute path, not a link, this user's own
    // folder with mode 0700, on a safe path (SafeFolderPath: no folder on it
    // that another user could change); else "<applicationName>-run" in
    // this user's cache folder ($XDG_CACHE_HOME when absolute, else
    // <home>/.cache with $HOME, or the user database's home when HOME is
    // unset), which is made 0700 when missing (and the folders up to it) and
    // must then be this user's, not a link, not writable by others and on a
    // safe path; its mode is set to 0700. Nothing in the shared temporary
    // folder is ever used. Where the system gives each user a temporary
    // folder of its own (macOS, UserTemporaryFolder.h): that folder, its
    // links resolved, alone. The folder found is held open while this
    // object lives.
    PrivateRuntimeDirectory(const QString &applicationName, const QString &socketName);
    ~PrivateRuntimeDirectory();
    PrivateRuntimeDirectory(const PrivateRuntimeDirectory &) = delete;
    PrivateRuntimeDirectory &operator=(const PrivateRuntimeDirectory &) = delete;

    // The folder; empty when there is none.
    QString path() const;
    // The socket's full path in it; empty when there is no folder.
    QString socketPath() const;
    // Where the socket is bound and reached: its path when that fits a
    // local socket's address, else a short path through the folder held
    // open (FolderShortcut), valid only while this object lives. Empty when
    // there is no folder.
    QString socketAddress() const;
    // Why there is no folder for the single-instance socket, for the user:
    // each place looked at and what is wrong with it. Empty when there is one.
    QString problem() const;
    // Each place looked at and what is wrong with it, without the sentence
    // around them; empty when there is a folder.
    QString reasons() const;

    // True for a folder (not a link) owned by this user with mode 0700.
    static bool isPrivate(const QString &path);

private:
    bool useTemporaryFolder();
    bool useRuntimeFolder();
    bool useCacheFolder();
    bool use(const QString &folder, const QString &where);

    const QString m_applicationName;
    const QString m_socketName;
    QString m_path;
    int m_folder = -1;
    QString m_address;
    QStringList m_problems;
};
