#pragma once

#include "catalogue/HalvorixServerSite.h"
#include "catalogue/StealthProxy.h"
#include "core/NullVpnFrontend.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QHostAddress;

// The installed catalogue as the windows and the tray show it: the server
// sites (the user's dedicated sites first), the stealth proxies and the
// chosen site, the one the connect page shows and its Connect starts. The
// catalogue is read once per change (reload: at the start, on a downloaded
// catalogue, on a save of the preferences) and every receiver takes that one
// copy (changed), instead of each widget parsing the catalogue files again.
// The chosen site is held here alone: the default rule sets it after each
// reading, a pick of the user's and a start naming its site replace it, and
// every reader hears of it (chosenSiteChanged). The preferences keep the
// user's pick across runs.
// A site's pinned server address is set here too, so that the model's sites
// carry it and every reader hears of it (pinChanged); the preferences keep it.
// As a frontend it hears a downloaded catalogue; attached before the windows,
// it has reloaded when they hear of it.
class ServerSiteModel : public QObject, public NullVpnFrontend
{
    Q_OBJECT

public:
    struct Reader
    {
        std::function<QList<HalvorixServerSite>()> sites;
        std::function<QList<StealthProxy>()> stealthProxies;
    };
    // The installed catalogue and the preferences' dedicated sites.
    static Reader installedCatalogue();

    explicit ServerSiteModel(Reader reader = installedCatalogue(), QObject *parent = nullptr);

    const QList<HalvorixServerSite> &sites() const { return m_sites; }
    const QList<StealthProxy> &stealthProxies() const { return m_stealthProxies; }
    // The empty site until a reading has sites.
    const HalvorixServerSite &chosenSite() const { return m_chosenSite; }

    // The default rule: the stored site, else the site nearest the own
    // location, else the built-in one; an identifier the catalogue may lack.
    QString defaultSiteId() const;
    // The first site of that identifier in the default rule's order (nearest
    // first when the rule goes by the own location, else the catalogue's),
    // else the first site in that order, else the empty site.
    HalvorixServerSite siteFor(const QString &siteId) const;

    void onNewConfigWasDownloaded() override;

public slots:
    // Reads the catalogue anew, chooses by the default rule and tells every receiver.
    void reload();
    // The default rule's site becomes the chosen one: after the own location
    // or the stored site changed.
    void chooseDefault();
    // The user picked the site: it is stored as the user's choice and chosen.
    void choose(const HalvorixServerSite &site);
    // The site becomes the chosen one and the preferences stay as they are:
    // a start names its site, and its starter stored the choice itself.
    void setChosenSite(const HalvorixServerSite &site);

    // The site's server address is pinned: stored, and the pin switched on.
    void pin(const QString &siteId, const QHostAddress &address);
    // The pin is switched on or off; the stored address stays.
    void setPinOn(const QString &siteId, bool on);
    // The address and its switch are removed.
    void forgetPin(const QString &siteId);

signals:
    void changed();
    // Each time a site is made the chosen one, the same one again included:
    // the pages set up their choices for it anew.
    void chosenSiteChanged();
    // The pin of the site changed; the model's copies of the site carry it.
    void pinChanged(const QString &siteId);

private:
    // The model's copies of the site take its pin from the preferences.
    void pinStored(const QString &siteId);

    Reader m_reader;
    QList<HalvorixServerSite> m_sites;
    QList<StealthProxy> m_stealthProxies;
    HalvorixServerSite m_chosenSite;
};
