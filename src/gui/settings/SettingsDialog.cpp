#include "gui/settings/SettingsDialog.h"

#include "gui/StyleSheet.h"
#include "gui/settings/SettingsWidget.h"
#include "ui_SettingsDialog.h"

#include <QPushButton>
#include <QTabWidget>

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
    // The dialog is hidden before the save asks its questions, and ends
    // (accepted) once they are answered and everything is written.
    // (The form connects it by its signature.)
    disconnect(m_ui->buttonBox, SIGNAL(accepted()), this, SLOT(accept()));
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, [this, widget] {
        hide();
        widget->onDialogSave([this] {
            emit settingsSaved();
            accept();
        });
    });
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
    // The layouts of the tabs not shown yet still hold the sizes their
    // widgets asked for before the style sheets (the dialog's, and the main
    // window's above it) restyled them: larger ones, and the dialog would
    // open taller than its tallest tab. Every widget asks again. The size
    // asked for, not the least one, leaves the tallest tab room for a line
    // that says why an input is refused, so the dialog does not grow under
    // the user's typing.
    for (QWidget *widget : findChildren<QWidget *>())
        widget->updateGeometry();
    // The tab on top alone answers for the height its wrapped lines need at
    // a width, so each tab asks from the top: one size whichever opens first.
    QTabWidget *tabs = findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    const int shown = tabs->currentIndex();
    QSize size;
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        size = size.expandedTo(sizeHint());
    }
    tabs->setCurrentIndex(shown);
    resize(size);
}
