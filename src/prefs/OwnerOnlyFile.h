#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Files and folders that hold what no other user may read: the preferences
// with the remembered login, the logs with the engine's dialogue.
class OwnerOnlyFile
{
public:
    // Creates the empty file, readable and writable by its owner only, in an
    // existing folder; an existing file is left as it is.
    static void createIfMissing(const QString &path);
    // Takes every permission of the group and of others away from an existing
    // file or folder, which an older build may have left readable.
    static void restrictToOwner(const QString &path);
    // Replaces the file at `path` by a new one of the owner's alone holding
    // `bytes`: written whole beside it, then renamed over it, so that the path
    // names the old file or the new one, never a part of either. With
    // `synced` the bytes reach the disk before the name does. `beforeRename`
    // gets the new file's descriptor. False, errno set, when a step failed;
    // nothing is then left beside the file.
    static bool replace(const QString &path, const QByteArray &bytes, bool synced,
                        const std::function<void(int fd)> &beforeRename = {});
};
