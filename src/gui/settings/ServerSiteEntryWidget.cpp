/*
 * Builds the form for a new dedicated-IP server. The constructor fills the country list from the
 * known country codes, and fills the protocol and port lists from the default ciphers in the
 * configuration. It then checks the address once, so the refusal line and the areInputsValid
 * signal are right before any typing. Each text change, and each keystroke the address field
 * refuses, runs checkAddress again, which emits whether the entry may be taken. getNewEntry reads
 * the chosen items' stored data and the trimmed address to build the site.
 */
#include "gui/settings/ServerSiteEntryWidget.h"

#include "catalogue/ConfigJson.h"
#include "catalogue/CountryCode.h"
#include "catalogue/ServerSitePortFilter.h"
#include "catalogue/ServerSiteProtocolFilter.h"
#include "gui/settings/BoundedComboPopup.h"
#include "gui/settings/InputRefusal.h"
#include "gui/settings/IpAddressEdit.h"
#include "prefs/Settings.h"
#include "ui_ServerSiteEntryWidget.h"

#include <QDir>

ServerSiteEntryWidget::ServerSiteEntryWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::ServerSiteEntryWidget)
{
    m_ui->setupUi(this);
    // Both fields start empty, so the first checkAddress takes one of its early branches rather
    // than checking a leftover text.
    m_ui->serverSitesDedicatedIpComment->setText(QString());
    m_ui->serverSitesDedicatedIpAddress->setText(QString());
    InputRefusal::reserveRoom(*m_ui->inputsCheck);
    // The combos are emptied before fillFilters, so they list only the filters built from the
    // configuration's offers.
    m_ui->serverSitesProtocolFilter->clear();
    m_ui->serverSitesPortFilter->clear();
    fillCountries();
    fillFilters();
    BoundedComboPopup::attachAll(*this);
    connect(m_ui->serverSitesDedicatedIpAddress, &IpAddressEdit::inputRefused, this,
            &ServerSiteEntryWidget::checkAddress);
    // Ok comes disabled: the line says why from the start.
    checkAddress();
}

ServerSiteEntryWidget::~ServerSiteEntryWidget() = default;

void ServerSiteEntryWidget::fillCountries()
{
    for (const CountryCode &country : CountryCode::countryCodes())
        m_ui->serverSitesDedicatedIpCountryCode->addItem(QIcon(country.getFlagPath()), country.getName(),
                                                         country.getIso3Code());
}

void ServerSiteEntryWidget::fillFilters()
{
    Settings settings;
    // The ciphers a default Settings' configuration offers decide which protocol and port filters
    // exist at all.
    const QList<OpenVpnConfigCipher> offers = ConfigJson(settings).getDefaultCiphers();
    for (const ServerSiteProtocolFilter &filter : ServerSiteProtocolFilter::createProtocolFilterList(offers))
        m_ui->serverSitesProtocolFilter->addItem(filter.displayString(), QVariant::fromValue(filter));
    for (const ServerSitePortFilter &filter : ServerSitePortFilter::createPortFilterList(offers))
        m_ui->serverSitesPortFilter->addItem(filter.displayString(), QVariant::fromValue(filter));
}

void ServerSiteEntryWidget::setAlreadyUsedIps(const QList<QHostAddress> &addresses)
{
    // The addresses are stored as strings so that checkAddress can compare them directly with the
    // field's text.
    for (const QHostAddress &address : addresses)
        m_usedAddresses << address.toString();
}

void ServerSiteEntryWidget::on_serverSitesDedicatedIpAddress_textChanged(const QString &)
{
    checkAddress();
}

void ServerSiteEntryWidget::checkAddress()
{
    const IpAddressEdit &address = *m_ui->serverSitesDedicatedIpAddress;
    QString reason;
    // The order decides which reason shows: a refused keystroke first, then a duplicate, then an
    // empty field, and last a text the field still finds incomplete.
    if (address.hasRefusedInput())
        reason = IpAddressEdit::ipv4Needed();
    else if (m_usedAddresses.contains(address.text()))
        reason = tr("This address is already in the list.");
    else if (address.text().isEmpty())
        reason = tr("Enter the server's IPv4 address.");
    else if (!address.hasAcceptableInput())
        reason = IpAddressEdit::ipv4Needed();
    InputRefusal::show(*m_ui->inputsCheck, reason);
    // The entry is valid exactly when no reason was set, so Ok follows the same rule as the line
    // under the field.
    emit areInputsValid(reason.isEmpty());
}

HalvorixServerSite ServerSiteEntryWidget::getNewEntry() const
{
    // The country comes from the item data (the ISO3 code stored by fillCountries), not the shown
    // name, and the directory argument is an empty QDir.
    return HalvorixServerSite::dedicatedServerSite(
        m_ui->serverSitesDedicatedIpCountryCode->currentData().toString(), m_ui->serverSitesDedicatedIpComment->text(),
        QHostAddress(m_ui->serverSitesDedicatedIpAddress->text().trimmed()), QDir(QString()),
        m_ui->serverSitesProtocolFilter->currentData().value<ServerSiteProtocolFilter>(),
        m_ui->serverSitesPortFilter->currentData().value<ServerSitePortFilter>());
}

bool ServerSiteEntryWidget::setAsDefault() const
{
    return m_ui->serverSitesSetAsDefaultCheckbox->isChecked();
}
