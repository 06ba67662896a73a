#include "gui/settings/SettingsDialog.h"

#include "gui/StyleSheet.h"
#include "gui/settings/SettingsWidget.h"
#include "ui_SettingsDialog.h"

#include <QLayout>
#include <QPushButton>

SettingsDialog::SettingsDialog(QWidget *parent, const QList<StealthProxy> &stealthProxies, OsAbstraction &osAbstraction,
                               VpnBackend &vpnBackend, bool globalRouteAlreadyActive, bool autoLoginAllowed,
                               bool connectionActive)
    : QDialog(parent)
    , m_ui(new Ui_SettingsDialog)
    , m_osAbstraction(osAbstraction)
    , m_vpnBackend(vpnBackend)
{
    m_ui->setupUi(this);
    setStyleSheet(StyleSheet::fromResource(QStringLiteral(":/resources/settingsdialog.qss")));

    SettingsWidget *widget = m_ui->settingsWidget;
    // accept() was connected first by the form: the dialog is hidden before
    // the save asks its questions.
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, widget, &SettingsWidget::onDialogSave);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &SettingsDialog::settingsSaved);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, widget, &SettingsWidget::onDialogCancel);
    // What an action wrote at once stays whatever ends the dialog; every end
    // but Save (Cancel, Escape, the window's close) rejects.
    connect(widget, &SettingsWidget::preferencesWrittenAtOnce, this, [this] { m_writtenAtOnce = true; });
    connect(this, &QDialog::rejected, this, [this] {
        if (m_writtenAtOnce)
            emit settingsSaved();
    });
    connect(m_ui->buttonBox->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, widget,
            &SettingsWidget::onRestoreDefaults);
    // An unusable custom MTU or custom proxy can't be saved; the form says why.
    QPushButton *save = m_ui->buttonBox->button(QDialogButtonBox::Save);
    connect(widget, &SettingsWidget::areInputsValid, save, &QPushButton::setEnabled);

    widget->setOsAbstraction(&osAbstraction);
    widget->setVpnBackend(&vpnBackend);
    widget->setGlobalRouteAlreadyActive(globalRouteAlreadyActive);
    widget->setConnectionActive(connectionActive);
    widget->init(stealthProxies);
    if (!autoLoginAllowed)
        widget->disableAutoLogin();
    fitToTabs();
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::fitToTabs()
{
    // The tabs not shown yet have not laid out since the style sheets (the
    // dialog's, and the main window's above it) restyled them: their pages
    // would still ask for the room of the plain style, and the dialog would
    // open taller than its tallest tab. Every layout settles first, the
    // innermost first (the list holds each layout before its inner ones),
    // so that each outer one reads fresh sizes.
    const QList<QLayout *> layouts = findChildren<QLayout *>();
    for (auto layout = layouts.crbegin(); layout != layouts.crend(); ++layout)
        (*layout)->activate();
    adjustSize();
}
