#include "prefs/PreferenceStore.h"

#include "prefs/PreferenceFile.h"

#include <QEvent>

PreferenceStore::PreferenceStore()
    : QSettings()
{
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

void PreferenceStore::sync()
{
    if (PreferenceFile::holds(*this))
        PreferenceFile::write();
    else
        QSettings::sync();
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
