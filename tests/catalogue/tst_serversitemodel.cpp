// The server-site model's chosen site: the default rule after a reading, the
// user's pick (stored) and a start's site (not stored), and what its
// receivers hear, in which order; the pins it stores and its sites carry.
#include "CatalogueFixtures.h"

#include "catalogue/ServerSiteModel.h"
#include "core/GeoLocation.h"
#include "prefs/Settings.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTest>

using namespace fixtures;

namespace {

// GONE is an id that no catalogue in these tests contains.
const QString GONE = QStringLiteral("XXX-Gone");
const QString DALLAS = QStringLiteral("USA-Dallas");
const QString TOKYO = QStringLiteral("JPN-Tokyo");
const QString EARLIER = QStringLiteral("192.0.2.1");
const QString PINNED = QStringLiteral("198.51.100.9");

// Splits the id at its first '-' into the country code and the city.
HalvorixServerSite placed(const QString &id, double latitude, double longitude)
{
    return site(id.section('-', 0, 0), id.section('-', 1), {}, false, GeoLocation(latitude, longitude));
}

// The sites a row names, in its order, from a few around the world.
QList<HalvorixServerSite> catalogueOf(const QStringList &ids)
{
    // catalogueOf keeps the order of the ids it is given and drops any id not among these four
    // sites.
    const QList<HalvorixServerSite> world {placed("USA-Dallas", 32.78, -96.80), placed("CHE-Zurich", 47.37, 8.54),
                                           placed("JPN-Tokyo", 35.68, 139.69), placed("GBR-London", 51.51, -0.13)};
    QList<HalvorixServerSite> sites;
    for (const QString &id : ids) {
        for (const HalvorixServerSite &candidate : world) {
            if (candidate.getId() == id)
                sites << candidate;
        }
    }
    return sites;
}

// A model over a catalogue the test sets.
struct Catalogue
{
    QList<HalvorixServerSite> sites;
    // The sites reader captures this and returns the current sites. Reassigning sites before a new
    // reading therefore changes what the model reads. The stealth-proxy reader always returns an
    // empty list.
    ServerSiteModel model {{[this] { return sites; }, [] { return QList<StealthProxy>(); }}};

    explicit Catalogue(const QStringList &ids)
        : sites(catalogueOf(ids))
    {
        // Reading in the constructor means every Catalogue has already read and chosen before a
        // test looks at it.
        model.reload();
    }
};

QStringList idsOf(const QList<HalvorixServerSite> &sites)
{
    QStringList ids;
    for (const HalvorixServerSite &site : sites)
        ids << site.getId();
    return ids;
}

// Returns an empty string when no default is stored, so the "" rows compare directly.
QString stored()
{
    Settings settings;
    return settings.hasDefaultServerSite() ? settings.defaultServerSite() : QString();
}

// "address, on" or "address, off" as a site carries its pin; "none" without an address.
QString pinOf(const HalvorixServerSite &site)
{
    if (site.getPinnedIp().isNull())
        return QStringLiteral("none");
    return site.getPinnedIp().toString() + (site.isPinned() ? QStringLiteral(", on") : QStringLiteral(", off"));
}

// Builds a fresh site and refreshes it from Settings, so this reports what the preferences hold,
// apart from the model's copies.
QString storedPinOf(const QString &siteId)
{
    Settings settings;
    HalvorixServerSite site = fixtures::site(siteId.section('-', 0, 0), siteId.section('-', 1));
    site.refresh(settings);
    return pinOf(site);
}

HalvorixServerSite listed(const ServerSiteModel &model, const QString &siteId)
{
    for (const HalvorixServerSite &site : model.sites()) {
        if (site.getId() == siteId)
            return site;
    }
    // A site that is not listed yields a default-constructed one.
    return HalvorixServerSite();
}

} // namespace

class TestServerSiteModel : public QObject
{
    Q_OBJECT

private slots:
    // Settings persist between test functions, so each test starts with no stored site, no
    // location and no pins for Dallas or Tokyo.
    void init()
    {
        Settings settings;
        settings.removeDefaultServerSite();
        settings.setMyLocation(GeoLocation());
        settings.forgetPinnedIP(DALLAS);
        settings.forgetPinnedIP(TOKYO);
    }

    void defaultRule_data()
    {
        QTest::addColumn<QString>("storedSite");
        QTest::addColumn<bool>("inVienna"); // else no own location
        QTest::addColumn<QStringList>("catalogue");
        QTest::addColumn<QString>("ruleId");  // defaultSiteId()
        QTest::addColumn<QString>("chosen");  // after the reading
        QTest::addColumn<QString>("unknown"); // siteFor() of an identifier the catalogue lacks

        const QStringList all {"GBR-London", "USA-Dallas", "JPN-Tokyo", "CHE-Zurich"};
        const QStringList noDallas {"GBR-London", "JPN-Tokyo", "CHE-Zurich"};
        // inVienna places the user at 48.21, 16.37, where Zurich is the nearest of the four sites.
        QTest::newRow("stored, in the catalogue") << "JPN-Tokyo" << true << all << "JPN-Tokyo"
                                                  << "JPN-Tokyo"
                                                  << "GBR-London";
        // The location does not count while a site is stored.
        QTest::newRow("stored, gone: first site as read") << GONE << true << all << GONE << "GBR-London"
                                                          << "GBR-London";
        // With nothing stored and a location known, the rule and an unknown id both give the
        // nearest site. In the stored rows above, an unknown id gives the first site as read
        // instead.
        QTest::newRow("none stored: nearest") << "" << true << all << "CHE-Zurich"
                                              << "CHE-Zurich"
                                              << "CHE-Zurich";
        // The built-in site is USA-Dallas. An unknown id still gives the first site, not the
        // built-in one.
        QTest::newRow("nothing known: the built-in site") << "" << false << all << "USA-Dallas"
                                                          << "USA-Dallas"
                                                          << "GBR-London";
        // defaultSiteId still names Dallas when it is absent. The choice then falls to the first
        // site read.
        QTest::newRow("nothing known, built-in site gone: first site") << "" << false << noDallas << "USA-Dallas"
                                                                       << "GBR-London"
                                                                       << "GBR-London";
        // An empty catalogue has nothing to measure, so the rule names the built-in site. Both the
        // chosen site and siteFor give a site whose id reads "-".
        QTest::newRow("empty catalogue, located: the built-in site, no site")
            << "" << true << QStringList() << "USA-Dallas"
            << "-"
            << "-";
        QTest::newRow("empty catalogue, stored: no site") << "JPN-Tokyo" << false << QStringList() << "JPN-Tokyo"
                                                          << "-"
                                                          << "-";
    }

    void defaultRule()
    {
        QFETCH(QString, storedSite);
        QFETCH(bool, inVienna);
        QFETCH(QStringList, catalogue);
        Settings settings;
        if (!storedSite.isEmpty())
            settings.setDefaultServerSite(storedSite);
        if (inVienna)
            settings.setMyLocation(GeoLocation(48.21, 16.37));

        Catalogue world(catalogue);
        // QTEST compares the value against the named column of the current row.
        QTEST(world.model.defaultSiteId(), "ruleId");
        QTEST(world.model.chosenSite().getId(), "chosen");
        QTEST(world.model.siteFor(QStringLiteral("XXX-Unknown")).getId(), "unknown");
        // Choosing by the rule stores nothing; the sites keep the order they were read in.
        QCOMPARE(stored(), storedSite);
        QCOMPARE(idsOf(world.model.sites()), catalogue);
    }

    // A reading has chosen before anyone hears of it, and tells of the sites
    // before it tells of the choice.
    void readingChoosesBeforeItTells()
    {
        Catalogue world({"USA-Dallas"});
        QCOMPARE(world.model.chosenSite().getId(), QStringLiteral("USA-Dallas"));
        QStringList heard;
        connect(&world.model, &ServerSiteModel::changed, this,
                [&] { heard << "sites, chosen " + world.model.chosenSite().getId(); });
        connect(&world.model, &ServerSiteModel::chosenSiteChanged, this,
                [&] { heard << "chosen " + world.model.chosenSite().getId(); });

        // This is a new reading without Dallas, with nothing stored and no location. The rule
        // names the absent built-in site, so the first site, Tokyo, is chosen.
        world.sites = catalogueOf({"JPN-Tokyo", "CHE-Zurich"});
        world.model.onNewConfigWasDownloaded();
        // The changed handler already sees Tokyo, and it runs before chosenSiteChanged.
        QCOMPARE(heard, (QStringList {"sites, chosen JPN-Tokyo", "chosen JPN-Tokyo"}));
    }

    void choices_data()
    {
        QTest::addColumn<QString>("act");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("storedAfter");

        // Zurich is stored and chosen before each act.
        QTest::newRow("a pick is stored") << "choose"
                                          << "JPN-Tokyo"
                                          << "JPN-Tokyo"
                                          << "JPN-Tokyo";
        // Choosing the site that is already chosen still notifies once.
        QTest::newRow("the chosen site picked again is told again") << "choose"
                                                                    << "CHE-Zurich"
                                                                    << "CHE-Zurich"
                                                                    << "CHE-Zurich";
        // setChosenSite changes the choice without storing it as the preference.
        QTest::newRow("a start's site, the preference unchanged") << "start"
                                                                  << "JPN-Tokyo"
                                                                  << "JPN-Tokyo"
                                                                  << "CHE-Zurich";
        QTest::newRow("a start's site beyond the catalogue") << "start"
                                                             << "NZL-Auckland"
                                                             << "NZL-Auckland"
                                                             << "CHE-Zurich";
        // Storing a default alone notifies nothing, as checked before chooseDefault applies it.
        QTest::newRow("the rule again after another site was stored") << "store, then rule"
                                                                      << "GBR-London"
                                                                      << "GBR-London"
                                                                      << "GBR-London";
    }

    void choices()
    {
        QFETCH(QString, act);
        QFETCH(QString, site);
        Settings().setDefaultServerSite(QStringLiteral("CHE-Zurich"));
        Catalogue world({"USA-Dallas", "CHE-Zurich", "JPN-Tokyo", "GBR-London"});
        QCOMPARE(world.model.chosenSite().getId(), QStringLiteral("CHE-Zurich"));
        QSignalSpy told(&world.model, &ServerSiteModel::chosenSiteChanged);
        QSignalSpy sitesTold(&world.model, &ServerSiteModel::changed);

        // Auckland is not in the catalogue, so it is built with its own coordinates. Every other
        // site comes from siteFor.
        const HalvorixServerSite given =
            site == "NZL-Auckland" ? placed(site, -36.85, 174.76) : world.model.siteFor(site);
        if (act == "choose") {
            world.model.choose(given);
        } else if (act == "start") {
            world.model.setChosenSite(given);
        } else {
            Settings().setDefaultServerSite(site);
            QCOMPARE(told.size(), 0);
            world.model.chooseDefault();
        }
        // Every act notifies the choice exactly once and never announces new sites.
        QCOMPARE(told.size(), 1);
        QCOMPARE(sitesTold.size(), 0);
        QTEST(world.model.chosenSite().getId(), "chosen");
        // A matching latitude shows that the chosen site is the given object's data, Auckland
        // included, and not a lookup by id.
        QCOMPARE(world.model.chosenSite().getLocation().getLatitude(), given.getLocation().getLatitude());
        QTEST(stored(), "storedAfter");
    }

    void pins_data()
    {
        QTest::addColumn<QString>("before"); // Dallas's stored address and switch
        QTest::addColumn<QString>("act");
        QTest::addColumn<QString>("after");

        QTest::newRow("pinned from nothing") << "none"
                                             << "pin" << PINNED + ", on";
        QTest::newRow("pinned over an address switched off") << EARLIER + ", off"
                                                             << "pin" << PINNED + ", on";
        QTest::newRow("switched off, the address kept") << EARLIER + ", on"
                                                        << "off" << EARLIER + ", off";
        QTest::newRow("switched on again") << EARLIER + ", off"
                                           << "on" << EARLIER + ", on";
        QTest::newRow("forgotten") << EARLIER + ", on"
                                   << "forget"
                                   << "none";
    }

    // A pin is stored as the preferences keep it, and the model's copies of
    // the site (in the list and as the chosen one) carry it at once: readers
    // that hear pinChanged need not read the preferences again.
    void pins()
    {
        QFETCH(QString, before);
        QFETCH(QString, act);
        // The pin is seeded before the Catalogue reads, so the first reading already carries it.
        if (before != "none") {
            Settings settings;
            settings.setPinnedIP(DALLAS, QHostAddress(before.section(", ", 0, 0)));
            settings.setHasPinnedIP(DALLAS, before.endsWith(", on"));
        }
        Catalogue world({"USA-Dallas", "JPN-Tokyo"});
        // Dallas is chosen because nothing is stored, no location is known and the built-in site
        // is present.
        QCOMPARE(world.model.chosenSite().getId(), DALLAS);
        QCOMPARE(pinOf(world.model.chosenSite()), before);
        QSignalSpy pinned(&world.model, &ServerSiteModel::pinChanged);
        QSignalSpy chosenTold(&world.model, &ServerSiteModel::chosenSiteChanged);
        QSignalSpy sitesTold(&world.model, &ServerSiteModel::changed);

        if (act == "pin")
            world.model.pin(DALLAS, QHostAddress(PINNED));
        else if (act == "forget")
            world.model.forgetPin(DALLAS);
        else
            world.model.setPinOn(DALLAS, act == "on");

        // The preferences, the listed copy and the chosen copy must all agree after the act.
        QTEST(storedPinOf(DALLAS), "after");
        QTEST(pinOf(listed(world.model, DALLAS)), "after");
        QTEST(pinOf(world.model.chosenSite()), "after");
        QCOMPARE(pinOf(listed(world.model, TOKYO)), QStringLiteral("none"));
        QCOMPARE(pinned.size(), 1);
        // pinChanged carries the site id as its first argument.
        QCOMPARE(pinned.first().first().toString(), DALLAS);
        // A pin is neither a new reading nor a new choice.
        QCOMPARE(chosenTold.size(), 0);
        QCOMPARE(sitesTold.size(), 0);
    }

    // A reader may hand sites that do not carry their pin (the user's
    // dedicated sites do not); the model's sites carry it after a reading.
    void aReadingCarriesTheStoredPins()
    {
        Settings settings;
        settings.setPinnedIP(TOKYO, QHostAddress(PINNED));
        settings.setHasPinnedIP(TOKYO, true);
        Catalogue world({"USA-Dallas", "JPN-Tokyo"});
        // The reader's own Tokyo has no pin, while the model's copy carries the stored one.
        QCOMPARE(pinOf(world.sites.last()), QStringLiteral("none"));
        QCOMPARE(pinOf(listed(world.model, TOKYO)), PINNED + ", on");
        QCOMPARE(pinOf(listed(world.model, DALLAS)), QStringLiteral("none"));
    }
};

QTEST_GUILESS_MAIN(TestServerSiteModel)
#include "tst_serversitemodel.moc"
