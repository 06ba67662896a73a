/*
 * Copies the General tab's boxes from Settings and the desktop's login item in load, and writes
 * them back in save. The tray-dependent boxes follow the tray's effective state, while the tray
 * box shows the stored choice. showMinimizeOnConnectNote runs at the end of load and after each
 * setTrayDependentsEnabled; it puts a note under "minimize on connect" when credentials are not
 * remembered or auto login is off. The kill switch question is mapped through the combo's visible
 * texts "Yes", "No" and "Ask".
 */
#include "gui/settings/GeneralSettingsTab.h"

#include "prefs/Settings.h"
#include "system/Desktop.h"
#include "ui_SettingsWidget.h"

#include <QSystemTrayIcon>

void GeneralSettingsTab::load(const Settings &settings, Desktop *desktop)
{
    // With no desktop, the box is shown unchecked.
    m_ui.autostart->setChecked(desktop && desktop->isLoginItem());
    // Forgetting is only offered while credentials are remembered.
    m_ui.forgetCredentials->setEnabled(settings.remembersCredentials());
    m_ui.autoConnect->setChecked(settings.autoConnectOnStartup());
    m_ui.autoLogin->setChecked(settings.autoLoginOnConnect());
    m_ui.armKillswitch->setChecked(settings.armKillswitchAfterFirstConnection());
    m_ui.stillActiveWarning->setChecked(settings.stillActiveWarningEnable());

    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        m_ui.enableTrayIcon->setEnabled(false);
        m_ui.enableTrayIcon->setToolTip(tr("System tray is not available on your platform."));
    }
    // The stored choice itself: without a tray it is shown, and kept, as it is.
    m_ui.enableTrayIcon->setChecked(settings.isTrayIconSetInPreference());
    // The dependents follow trayIconEnabled(), not the stored choice that the tray box shows.
    const bool trayInUse = settings.trayIconEnabled();
    setTrayDependentsEnabled(trayInUse);
    m_ui.startMinimized->setChecked(settings.isStartMinimizedSetInPreference());
    m_ui.minimizeOnConnect->setChecked(settings.isMinimizeOnConnectSetInPreference());
    m_ui.closeToTray->setChecked(settings.isCloseToTraySetInPreference());
    m_ui.minimizeToTray->setChecked(settings.isMinimizeToTraySetInPreference());
    m_ui.displayNotifications->setChecked(settings.isDisplayNotificationsSetInPreference());

    m_ui.displayCipherWarnings->setChecked(settings.displayCipherWarning());
    m_ui.dpiScaling->setChecked(settings.getPixelRatioToggle());
    m_ui.rememberWindowGeometry->setChecked(settings.getRememberWindowGeometry());
    m_ui.hideFromDock->setChecked(settings.getHideFromDock());

    // NOOP shows "No", ENABLE shows "Yes", and any other value shows "Ask".
    switch (settings.iksEnableOnConnect()) {
    case Settings::NOOP: m_ui.iksEnableOnConnect->setCurrentText(QStringLiteral("No")); break;
    case Settings::ENABLE: m_ui.iksEnableOnConnect->setCurrentText(QStringLiteral("Yes")); break;
    default: m_ui.iksEnableOnConnect->setCurrentText(QStringLiteral("Ask")); break;
    }
    // This must come after autoLogin and minimizeOnConnect are set, since the note reads both
    // boxes.
    showMinimizeOnConnectNote();
}

void GeneralSettingsTab::save(Settings &settings, Desktop *desktop)
{
    settings.setAutoConnectOnStartup(m_ui.autoConnect->isChecked());
    settings.setAutoLoginOnConnect(m_ui.autoLogin->isChecked());
    settings.setArmKillswitchAfterFirstConnection(m_ui.armKillswitch->isChecked());
    settings.setStillActiveWarningEnable(m_ui.stillActiveWarning->isChecked());

    // With no desktop, the login item is left as it is.
    if (desktop) {
        if (m_ui.autostart->isChecked())
            desktop->addLoginItem();
        else
            desktop->removeLoginItem();
    }

    // Without a tray the box only shows the stored choice, which stays.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        settings.setTrayIconEnabled(m_ui.enableTrayIcon->isChecked());
    settings.setStartMinimized(m_ui.startMinimized->isChecked());
    settings.setMinimizeOnConnect(m_ui.minimizeOnConnect->isChecked());
    settings.setCloseToTray(m_ui.closeToTray->isChecked());
    settings.setMinimizeToTray(m_ui.minimizeToTray->isChecked());
    settings.setDisplayNotifications(m_ui.displayNotifications->isChecked());
    settings.setDisplayCipherWarning(m_ui.displayCipherWarnings->isChecked());
    settings.setPixelRatioToggle(m_ui.dpiScaling->isChecked());
    settings.setRememberWindowGeometry(m_ui.rememberWindowGeometry->isChecked());
    settings.setHideFromDock(m_ui.hideFromDock->isChecked());

    const QString iks = m_ui.iksEnableOnConnect->currentText();
    // "Yes" maps to ENABLE, "No" to NOOP, and any other text to ASK.
    settings.setIksEnableOnConnect(iks == QLatin1String("Yes")  ? Settings::ENABLE
                                   : iks == QLatin1String("No") ? Settings::NOOP
                                                                : Settings::ASK);
}

void GeneralSettingsTab::setTrayDependentsEnabled(bool enabled)
{
    // These five boxes only mean something with a tray icon.
    for (QCheckBox *dependent : {m_ui.startMinimized, m_ui.minimizeOnConnect, m_ui.closeToTray, m_ui.minimizeToTray,
                                 m_ui.displayNotifications})
        dependent->setEnabled(enabled);
    // The note depends on whether minimizeOnConnect is enabled, so it is redone here.
    showMinimizeOnConnectNote();
}

void GeneralSettingsTab::showMinimizeOnConnectNote()
{
    const QCheckBox &box = *m_ui.minimizeOnConnect;
    // No note while the box is disabled or unticked, even if a hindrance exists.
    const QString hindrance = box.isEnabled() && box.isChecked() ? minimizeOnConnectHindrance() : QString();
    m_ui.minimizeOnConnectNote->setText(hindrance);
    m_ui.minimizeOnConnectNote->setVisible(!hindrance.isEmpty());
}

QString GeneralSettingsTab::minimizeOnConnectHindrance() const
{
    // Forgetting the credentials acts at once: the store, not the form, knows.
    if (!Settings().remembersCredentials())
        return tr("The window hides when you connect only if your credentials are remembered: tick \"Remember "
                  "Credentials\" on the connect page.");
    // Auto login is read from the form, so an unsaved change already counts.
    if (!m_ui.autoLogin->isChecked())
        return tr("The window hides when you connect only with \"Auto login on connect\", which is off.");
    // An empty result hides the note.
    return QString();
}
