// The preferences' writer as the GUI run keeps it (PreferenceFile in memory,
// written behind), for prefs-kill-bench: in HOME's settings, it writes
// without end, each write a new "serial" and a "pad" of a length that
// changes with it, with "check" (the pad's MD5) beside them, so that a file
// holding a part of one write or of two is told from a whole one. Each
// written store is handed to the writer thread as an accessor ends; every
// tenth is a sync, which waits for the disk.
//   bench_prefs_writer write         writes until killed;
//   bench_prefs_writer write-once    writes one store with a sync and ends;
//   bench_prefs_writer write-and-die writes one store as an accessor ends
//                                    (no sync) and kills itself as soon as
//                                    the file's name is the new file's;
//   bench_prefs_writer start         removes the temporaries of killed
//                                    writers, as a start does, and ends.
#include "prefs/PreferenceFile.h"
#include "prefs/PreferenceStore.h"
#include "system/NativeSettings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>

#include <csignal>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
void writeStore(quint64 serial, bool sync)
{
    PreferenceStore store;
    const QByteArray pad(int(200 + (serial * 7919) % 20000), char('a' + serial % 26));
    store.setValue(QStringLiteral("bench/serial"), serial);
    store.setValue(QStringLiteral("bench/pad"), QString::fromLatin1(pad));
    store.setValue(QStringLiteral("bench/check"),
                   QString::fromLatin1(QCryptographicHash::hash(pad, QCryptographicHash::Md5).toHex()));
    if (sync)
        store.sync();
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    QCoreApplication::setOrganizationName(QStringLiteral("OrvalVPN"));
    QCoreApplication::setApplicationName(QStringLiteral("OrvalVPN"));
    PreferenceFile::keepInMemory(QString::fromStdString(NativeSettings::memoryFolder()));
    QCoreApplication application(argc, argv);
    if (std::strcmp(argv[1], "start") == 0) {
        PreferenceFile::removeDeadTemporaries();
        return 0;
    }
    const PreferenceFile::WrittenBehind writtenBehind;
    if (std::strcmp(argv[1], "write-once") == 0) {
        writeStore(quint64(::getpid()), true);
        return 0;
    }
    if (std::strcmp(argv[1], "write-and-die") == 0) {
        const QByteArray path = QFile::encodeName(PreferenceFile::path());
        struct stat before
        {};
        ::stat(path.constData(), &before);
        writeStore(quint64(::getpid()), false);
        struct stat now = before;
        while (::stat(path.constData(), &now) != 0 || now.st_ino == before.st_ino) {
        }
        ::raise(SIGKILL);
    }
    for (quint64 serial = 1;; ++serial)
        writeStore(serial, serial % 10 == 0);
}
