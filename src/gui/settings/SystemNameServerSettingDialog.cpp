/*
 * Shows the DHCP default followed by each name server of the list it was given; on OK it hands the
 * chosen entry to the VPN backend as the system name servers, and Cancel closes it with nothing
 * changed.
 */
#include "gui/settings/SystemNameServerSettingDialog.h"

#include "backend/VpnBackend.h"
#include "gui/StyleSheet.h"
#include "gui/settings/BoundedComboPopup.h"
#include "ui_SystemNameServerSettingDialog.h"

SystemNameServerSettingDialog::SystemNameServerSettingDialog(VpnBackend *backend, const DnsList &dnsList,
                                                             QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::SystemNameServerSettingDialog)
    , m_backend(backend)
    , m_dnsList(dnsList)
{
    // setupUi must run first: the filling below uses the combo box it creates.
    m_ui->setupUi(this);
    setStyleSheet(StyleSheet::fromResource(QStringLiteral(":/resources/systemnameserversettingdialog.qss")));
    setWindowTitle(QStringLiteral("Set System DNS"));
    BoundedComboPopup::attachAll(*this);
    fillNameServers();
}

SystemNameServerSettingDialog::~SystemNameServerSettingDialog() = default;

void SystemNameServerSettingDialog::fillNameServers()
{
    // Clearing first keeps a second fill from doubling the entries; the DHCP default always leads,
    // so the box is never empty and OK always has an entry to hand over.
    m_ui->nameServerComboBox->clear();
    m_ui->nameServerComboBox->addItem(DnsListEntry::DHCPDEFAULT.getName(),
                                      QVariant::fromValue(DnsListEntry::DHCPDEFAULT));
    for (const DnsListEntry &entry : qAsConst(m_dnsList))
        m_ui->nameServerComboBox->addItem(entry.getName(), QVariant::fromValue(entry));
}

void SystemNameServerSettingDialog::on_okButton_clicked()
{
    // The entry travels as the item's data, so the backend gets the whole entry, not just its
    // shown name.
    m_backend->setSystemNameServers(m_ui->nameServerComboBox->currentData().value<DnsListEntry>());
    done(QDialog::Accepted);
}

void SystemNameServerSettingDialog::on_cancelButton_clicked()
{
    done(QDialog::Rejected);
}
