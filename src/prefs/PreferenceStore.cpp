/*
 * Sends each accessor of the store kept in memory to PreferenceFile on construction, end, sync,
 * file name and Qt's update moment; any other accessor keeps the behaviour of QSettings.
 */
#include "prefs/PreferenceStore.h"

#include "prefs/PreferenceFile.h"

#include <QEvent>

PreferenceStore::PreferenceStore()
    : QSettings()
{
    // A new accessor first picks up what another program wrote to the file.
    if (PreferenceFile::holds(*this))
        PreferenceFile::refresh();
}

PreferenceStore::PreferenceStore(const QString &fileName)
    : QSettings(fileName, QSettings::IniFormat)
{
}

PreferenceStore::~PreferenceStore()
{
    if (PreferenceFile::holds(*this))
        PreferenceFile::writeUnlessGathering();
}

bool PreferenceStore::sync()
{
    if (PreferenceFile::holds(*this))
        return PreferenceFile::write();
    QSettings::sync();
    // QSettings::sync() returns nothing, so success is read from status() afterwards.
    return status() == QSettings::NoError;
}

QString PreferenceStore::fileName() const
{
    return PreferenceFile::holds(*this) ? PreferenceFile::path() : QSettings::fileName();
}

bool PreferenceStore::event(QEvent *event)
{
    const bool handled = QSettings::event(event);
    // Qt's own moment to bring an accessor's writes to the file.
    if (event->type() == QEvent::UpdateRequest && PreferenceFile::holds(*this))
        PreferenceFile::writeUnlessGathering();
    return handled;
}
