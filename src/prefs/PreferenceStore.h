#pragma once

#include <QSettings>
#include <QString>

class QEvent;

// An accessor of the process's settings store at its top level: the keys
// outside the preferences (the catalogue's "config/...", the records of what
// a run changed on the system), and the base of Settings. Where the store is
// kept in memory (PreferenceFile), it reads the store's file again when
// another program changed it, and what any accessor wrote goes to the file
// when this one goes, is synced or is told by Qt to bring its writes there,
// as Qt's own store writes its file then (but for a sync, later while a start
// gathers its writes: PreferenceFile::Gathering); only a sync waits for it
// to be on the disk (PreferenceFile::WrittenBehind).
class PreferenceStore : public QSettings
{
public:
    PreferenceStore();
    ~PreferenceStore() override;

    // Brings what was written to the store's file now, on the disk when it
    // returns; false when that failed.
    bool sync();
    // The store's file.
    QString fileName() const;

protected:
    // Over an INI file of its own, outside the process's store.
    explicit PreferenceStore(const QString &fileName);

    bool event(QEvent *event) override;
};
