#pragma once

#include <QString>

class QSettings;

// The file of the process's native settings store, where Qt would make each
// write wait for the disk: its INI file, which Qt replaces behind a lock file
// with two syncs to the disk on the calling thread, the GUI's, seconds on a
// busy disk. Once kept in memory, every accessor of that store (QSettings(),
// Settings) reads and writes Qt's settings of a folder where no file can ever
// be made, which therefore stay in memory, shared by every accessor in the
// process (every reader sees what any wrote before, on any thread); the file
// is read into them at first and again whenever another program changed it
// (its changes merged under the client's own), and the client writes it
// itself, in the same format (IniText): whole, its bytes on the disk before
// it replaces the file in one rename (OwnerOnlyFile). While a WrittenBehind
// lives that happens on a thread of its own, which the writer does not wait
// for unless it syncs; otherwise in the writing call, as Qt's did. A file
// the client could not read, or may not write, is never replaced.
// Where the system keeps the store itself (macOS), nothing of this is used:
// Qt's store serves as it is.
class PreferenceFile
{
public:
    PreferenceFile() = delete;

    // From now on the store is kept in memory: Qt's settings in
    // `memoryFolder` stand for it. Once per process, before any accessor of
    // the store.
    static void keepInMemory(const QString &memoryFolder);
    // Whether `settings` is an accessor of the store kept in memory.
    static bool holds(const QSettings &settings);

    // The store's file.
    static QString path();
    // Whether the file can be written (the file itself, or a new one in its folder).
    static bool isWritable();
    // Reads the file again when another program changed it since it was read
    // or written here (or when it could not be read then), the keys this
    // process changed since kept as they are.
    static void refresh();
    // Writes the store to its file when it changed since, and returns once it
    // is on the disk; false when that failed (it is tried again at the next),
    // the file then left as it was.
    static bool write();
    // As write() for the writes no one asked to have on the file at once (an
    // accessor that ends, Qt's own moment), without waiting for them while a
    // WrittenBehind lives; while a Gathering lives they wait for the next
    // write() or its end.
    static void writeUnlessGathering();
    // Removes what writers of the file that were killed left beside it.
    static void removeDeadTemporaries();

    // While one lives, writeUnlessGathering() writes nothing: a start holds
    // one until its window shows, so that the defaults and steps it writes
    // replace the file once and not before the window (a replace waits on a
    // busy disk), while a record that must outlive a kill (write()) still
    // reaches the file at once, with what was gathered. At its end, what is
    // still due is written.
    class Gathering
    {
    public:
        Gathering();
        ~Gathering();
        Gathering(const Gathering &) = delete;
        Gathering &operator=(const Gathering &) = delete;
    };

    // While one lives, the file is written on a thread of its own
    // (PreferenceWriter): no write but write() waits for the disk. At its end
    // a write still due is made.
    class WrittenBehind
    {
    public:
        WrittenBehind();
        ~WrittenBehind();
        WrittenBehind(const WrittenBehind &) = delete;
        WrittenBehind &operator=(const WrittenBehind &) = delete;
    };
};
