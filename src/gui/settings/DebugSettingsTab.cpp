/*
 * Loads and saves the Debug tab of the settings form, and shows the log folder's state. `load`
 * fills the log option list with two options, each item holding a pointer to a static option, and
 * selects the stored one if it is listed. It must run before `save` or `chosenLogOption`, which
 * read the current item. Three fields recorded at load time (the unlisted option, the stored
 * option and whether the user picked) decide what `save` writes and what `isFileLogChosenAnew`
 * reports. `refresh` creates the log folder if needed and shows whether it has entries and the
 * total size of its files.
 */
#include "gui/settings/DebugSettingsTab.h"

#include "app/AbstractMessageHandler.h"
#include "core/LogHandlerOption.h"
#include "prefs/Settings.h"
#include "ui_SettingsWidget.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString logFolderPath()
{
    // The same folder is shown by `load` and measured by `refresh`.
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation) + QStringLiteral("/logs");
}
} // namespace

void DebugSettingsTab::load(const Settings &settings)
{
    m_ui.logToFileWarningActive->setChecked(settings.getShowLogToFileWarning());
    m_ui.logOptionComboBox->clear();
    for (const LogHandlerOption *option : {&LogHandlerOption::NullHandler(), &LogHandlerOption::FileHandler()})
        m_ui.logOptionComboBox->addItem(option->toString(), QVariant::fromValue(option));
    const LogHandlerOption &stored = settings.getLogHandlerOption();
    // Assumed unlisted until a matching item turns up below.
    m_unlistedLogOption = &stored;
    m_storedLogOption = &stored;
    m_logOptionChosen = false;
    for (int i = 0; i < m_ui.logOptionComboBox->count(); ++i) {
        // Example: a stored option matching neither item leaves the first item selected, the one a
        // combo box selects when its first item is added, while `m_unlistedLogOption` still points
        // at the stored option.
        if (*m_ui.logOptionComboBox->itemData(i).value<const LogHandlerOption *>() == stored) {
            m_ui.logOptionComboBox->setCurrentIndex(i);
            m_unlistedLogOption = nullptr;
        }
    }
    m_ui.logFolderPathLineEdit->setReadOnly(true);
    m_ui.logFolderPathLineEdit->setText(logFolderPath());
    // Show Log is enabled only for logging to a file.
    m_ui.showLogButton->setEnabled(chosenLogOption() == LogHandlerOption::FileHandler());
    refresh();
}

void DebugSettingsTab::save(Settings &settings)
{
    settings.setShowLogToFileWarning(m_ui.logToFileWarningActive->isChecked());
    // An unlisted stored option is written back unchanged until the user picks an item; after
    // that, or when the stored option was listed, whatever the list shows is saved.
    settings.setLogHandlerOption(m_logOptionChosen || !m_unlistedLogOption ? chosenLogOption() : *m_unlistedLogOption);
}

void DebugSettingsTab::refresh()
{
    QDir folder;
    const QString path = logFolderPath();
    // Missing folders are created; if that fails, or the folder cannot be entered, Clean is off
    // and the size reads as zero.
    if (!folder.mkpath(path) || !folder.cd(path)) {
        m_ui.cleanLogFolderButton->setEnabled(false);
        m_ui.logFolderSizeBytes->setText(AbstractMessageHandler::humanReadableByte(0));
        return;
    }
    // Hidden and system entries (a Finder's ".DS_Store") are not logs: they
    // neither offer Clean nor add to the size.
    m_ui.cleanLogFolderButton->setEnabled(!folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    quint64 total = 0;
    // Only plain files directly in the folder count toward the size; subfolders add nothing.
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files))
        total += quint64(file.size());
    m_ui.logFolderSizeBytes->setText(AbstractMessageHandler::humanReadableByte(total));
}

bool DebugSettingsTab::isFileLogChosenAnew() const
{
    // Example: stored Null and File chosen now gives true; stored File gives false whatever is
    // chosen.
    return chosenLogOption() == LogHandlerOption::FileHandler()
           && !(m_storedLogOption && *m_storedLogOption == LogHandlerOption::FileHandler());
}

const LogHandlerOption &DebugSettingsTab::chosenLogOption() const
{
    // Needs a current item, so `load` must have filled the list first.
    return *m_ui.logOptionComboBox->currentData().value<const LogHandlerOption *>();
}
