#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Files and folders that hold what no other user may read: the preferences
// with the remembered login, the logs with the engine's dialogue.
class OwnerOnlyFile
{
public:
    // Brings what a descriptor names onto the disk (a file's bytes, a
    // folder's entries); 0 or -1 with errno, as fsync.
    using Sync = std::function<int(int fd)>;

    // Creates the empty file, readable and writable by its owner only, in an
    // existing folder; an existing file is left as it is.
    static void createIfMissing(const QString &path);
    // Takes every permission of the group and of others away from an existing
    // file or folder, which an older build may have left readable.
    static void restrictToOwner(const QString &path);
    // Replaces the file at `path` by a new one of the owner's alone holding
    // `bytes`: written whole to a temporary beside it, the temporary's bytes
    // brought onto the disk, then renamed over it and the folder's entry
    // brought there too, so that the path names the old file or the new one,
    // never a part of either, after a kill as after a power cut.
    // `beforeRename` gets the temporary's descriptor and may still refuse the
    // rename (errno EAGAIN then). False, errno set, when a step failed;
    // nothing is then left beside the file. While the temporary exists its
    // writer holds a lock on it, by which removeDeadTemporaries() tells it
    // from one whose writer has ended.
    static bool replace(const QString &path, const QByteArray &bytes,
                        const std::function<bool(int fd)> &beforeRename = {}, const Sync &sync = {});
    // Removes the temporaries that replace() made beside `path` and that no
    // living writer holds (their writer killed): regular files of this user
    // named as replace() names them, never what a link points to. The number
    // removed.
    static int removeDeadTemporaries(const QString &path);
};
