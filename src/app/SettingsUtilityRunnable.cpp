/*
 * A command-line run over the stored settings chosen by one option: rewrite restores the
 * preference file's permission, reset clears it, any other text prints the valid options. run()
 * returns the process's exit code, 0 on success or help and 1 on failure.
 */
#include "app/SettingsUtilityRunnable.h"

#include "app/AppLogging.h"
#include "prefs/Settings.h"

#include <QDebug>

const QString SettingsUtilityRunnable::REWRITE_CONFIGURATION_FILE = QStringLiteral("rewrite");
const QString SettingsUtilityRunnable::RESET = QStringLiteral("reset");

SettingsUtilityRunnable::SettingsUtilityRunnable(const QString &applicationName, const QString &option)
    : m_applicationName(applicationName)
    , m_option(option)
{
}

QString SettingsUtilityRunnable::getOptions()
{
    // Gives "rewrite|reset", the form a usage line shows.
    return REWRITE_CONFIGURATION_FILE + QStringLiteral("|") + RESET;
}

QString SettingsUtilityRunnable::getOptionsDescriptionPrettyPrint()
{
    return QStringLiteral("- ") + REWRITE_CONFIGURATION_FILE + QStringLiteral(": ")
           + QStringLiteral("load, delete and rewrite the configuration file. It can solve some permission problems.")
           + QStringLiteral("\n") + QStringLiteral("- ") + RESET + QStringLiteral(": ")
           + QStringLiteral("reset the settings to default.");
}

int SettingsUtilityRunnable::run()
{
    qCDebug(lcApp) << "Settings command line utility for" << m_applicationName;
    if (m_option == REWRITE_CONFIGURATION_FILE)
        return recoverWriteablePermission();
    if (m_option == RESET)
        return reset();
    // An unknown or empty option is no failure: printHelp() returns 0.
    return printHelp();
}

int SettingsUtilityRunnable::recoverWriteablePermission()
{
    Settings settings;
    if (settings.recoverPreferenceFilePermission()) {
        qCDebug(lcApp) << "Settings file recovered.";
        return 0;
    }
    qCDebug(lcApp) << "Settings file recovery failed.";
    // Exit code 1 when Settings could not restore the file's permission.
    return 1;
}

int SettingsUtilityRunnable::reset()
{
    Settings settings;
    // Checked before clear(), so nothing is cleared in memory when the file cannot be written, and
    // the user is pointed to the rewrite option instead.
    if (!settings.isPreferenceFileWritable()) {
        qCDebug(lcApp) << "Settings file is not writable. Please try the following option:"
                       << REWRITE_CONFIGURATION_FILE;
        return 1;
    }
    settings.clear();
    // The reset reached the file, or nothing was reset.
    if (!settings.sync()) {
        qCWarning(lcApp).noquote() << "Settings reset failed: can not write" << settings.fileName();
        return 1;
    }
    qCDebug(lcApp) << "Settings resetted.";
    return 0;
}

int SettingsUtilityRunnable::printHelp()
{
    // The help goes to the debug log, the options joined by a bar.
    qCDebug(lcApp) << "Settings utility unknown option. Valid options are:" << getOptions();
    return 0;
}
