/*
 * Fills the shared summary labels from connection parameters, or with "n/a" placeholders when
 * there are none. Both paths go through showSite for the flag, country and city, then set the
 * stealth labels, protocol, cipher and warning sign.
 */
#include "gui/ConnectionSummary.h"

#include "catalogue/ConnectionParameters.h"
#include "catalogue/CountryCode.h"
#include "catalogue/HalvorixServerSite.h"
#include "gui/SiteName.h"

#include <QLabel>
#include <QPixmap>

void ConnectionSummary::showSite(QLabel &flag, QLabel &country, QLabel &city, const HalvorixServerSite &site)
{
    const CountryCode code = CountryCode::findByIsoCode(site.getCountryCode());
    flag.setPixmap(QPixmap(code.getFlagPath()));
    SiteName::show(country, code.getName());
    SiteName::show(city, site.getCity());
}

void ConnectionSummary::show(const Labels &labels, const ConnectionParameters &parameters)
{
    const HalvorixServerSite site = parameters.getServerSite();
    showSite(*labels.flag, *labels.country, *labels.city, site);
    // One value drives both stealth labels, so the icon and its text are always shown or hidden
    // together.
    const bool stealth = isStealth(parameters);
    labels.stealthIcon->setVisible(stealth);
    labels.stealthLabel->setVisible(stealth);
    labels.protocol->setText(HalvorixServerSite::toString(parameters.getProtocol()));
    const QString cipher = parameters.getCipherName();
    labels.cipher->setText(cipher);
    // The comparison is exact and case-sensitive: "None" or "NONE" shows no sign.
    labels.cipherWarningSign->setVisible(cipher == QLatin1String("none"));
}

void ConnectionSummary::showNone(const Labels &labels)
{
    // The default site sets the flag; the country and city texts it writes are then replaced, so
    // "n/a" must be set after this call.
    showSite(*labels.flag, *labels.country, *labels.city, HalvorixServerSite());
    const QString none = QStringLiteral("n/a");
    labels.country->setText(none);
    labels.city->setText(none);
    labels.protocol->setText(none);
    labels.cipher->setText(none);
    labels.stealthIcon->hide();
    labels.stealthLabel->hide();
    labels.cipherWarningSign->hide();
}

bool ConnectionSummary::isStealth(const ConnectionParameters &parameters)
{
    // Either condition alone is enough.
    return parameters.getServerSite().isStealth() || parameters.isCipherStealth();
}
