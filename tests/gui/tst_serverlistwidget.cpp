// The server list offscreen: orders, region filter, selection of the current
// site, the signals, and the row painter checked pixel by pixel.
#include "CatalogueFixtures.h"
#include "SameColours.h"
#include "Screenshot.h"

#include "catalogue/ConnectionSessionModel.h"
#include "catalogue/CountryCode.h"
#include "catalogue/HalvorixServerSitesList.h"
#include "catalogue/ServerSiteModel.h"
#include "catalogue/ServerSitesOrder.h"
#include "gui/ServerListWidget.h"
#include "gui/ServerListWidgetStyle.h"
#include "gui/ServerSiteItemDelegate.h"
#include "gui/StyleBasic.h"
#include "gui/StyleOrvalVpn.h"
#include "prefs/Settings.h"
#include "prefs/UserStatistics.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

using namespace fixtures;

namespace {

// Every message text since the last clear, kept global so the plain function capture can reach it.
QStringList captured;
// The handler that was installed before capture, so messages still reach the normal output.
QtMessageHandler previousHandler = nullptr;

// Records the text, then forwards to the previous handler. It is installed once, in initTestCase,
// which also sets previousHandler.
void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    captured.append(message);
    previousHandler(type, context, message);
}

// Site ids as the list reports them: country code and city joined by a hyphen, or country code and
// address for the dedicated site.
const QString DALLAS = QStringLiteral("USA-Dallas");
const QString LONDON = QStringLiteral("GBR-London");
const QString TOKYO = QStringLiteral("JPN-Tokyo");
const QString SYDNEY = QStringLiteral("AUS-Sydney");
const QString SAO_PAULO = QStringLiteral("BRA-Sao Paulo");
const QString DEDICATED = QStringLiteral("DEU-192.0.2.1");

// Latitude comes before longitude, as GeoLocation takes them; the site has no offers.
HalvorixServerSite placed(const QString &country, const QString &city, double latitude, double longitude,
                          bool stealth = false)
{
    return site(country, city, {}, stealth, GeoLocation(latitude, longitude, country));
}

// The dedicated site is located at 52.52, 13.38 whatever country it is given, which puts it second
// by proximity from PARIS.
HalvorixServerSite dedicatedSite(const QString &country, const QString &comment, const QString &address)
{
    return HalvorixServerSite(country, comment, QStringLiteral("dedicated-udp.conf"),
                              QStringLiteral("dedicated-tcp.conf"), false, false, QDir(QStringLiteral("/tmp")), {},
                              QHostAddress(address), GeoLocation(52.52, 13.38, country), QString(), 0);
}

// The site with its pin as the preferences hold it.
HalvorixServerSite pinned(HalvorixServerSite site, const QString &address, bool on)
{
    // Writes the pin for this site's id to the preferences, then reads them back into the site.
    // With on false the address stays stored but the pin is off, which the badges draw as a grey
    // pin.
    Settings settings;
    settings.setPinnedIP(site.getId(), QHostAddress(address));
    settings.setHasPinnedIP(site.getId(), on);
    site.refresh(settings);
    return site;
}

// In no particular order; London is pinned, Sydney stealth.
HalvorixServerSitesList fixtureSites()
{
    // Index order matters to the tests that use fixtureSites()[i]: 0 Dallas, 1 Tokyo, 2 London, 3
    // Sydney, 4 the dedicated site, 5 Sao Paulo.
    return HalvorixServerSitesList({placed("USA", "Dallas", 32.78, -96.80), placed("JPN", "Tokyo", 35.68, 139.69),
                                    pinned(placed("GBR", "London", 51.51, -0.13), "203.0.113.21", true),
                                    placed("AUS", "Sydney", -33.87, 151.21, true),
                                    dedicatedSite("DEU", "My server", "192.0.2.1"),
                                    placed("BRA", "Sao Paulo", -23.55, -46.63)});
}

const GeoLocation PARIS(48.86, 2.35, QStringLiteral("FRA"));
const GeoLocation OSAKA(34.69, 135.50, QStringLiteral("JPN"));

// What the main window hands the list: the site model, read once, and the
// session at the own location the preferences store, as the run starts it.
struct Models
{
    // The model reads through a lambda that holds a copy of the shared pointer, so assigning to
    // *catalogue changes what the next reload returns. The second reader gives no stealth proxies.
    // The session starts at the stored own location, so a test must set that location before it
    // builds Models.
    explicit Models(const HalvorixServerSitesList &list = fixtureSites())
        : catalogue(std::make_shared<QList<HalvorixServerSite>>(list.getAllServers()))
        , sites({[read = catalogue] { return *read; }, [] { return QList<StealthProxy>(); }})
        , session(Settings().getMyLocation())
    {
        // A first reading, so the widget has six sites as soon as it follows the model.
        sites.reload();
    }

    // What the model's next reading finds.
    std::shared_ptr<QList<HalvorixServerSite>> catalogue;
    // Declared after catalogue, so catalogue is already built when the constructor hands it to the
    // reader lambda.
    ServerSiteModel sites;
    ConnectionSessionModel session;
};

void follow(ServerListWidget &widget, Models &models)
{
    widget.followServerSites(models.sites, models.session);
}

// qFatal ends the whole run when a named child is missing, instead of returning a null pointer to
// the caller.
template<typename T>
T *child(QWidget &widget, const char *name)
{
    T *found = widget.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

QListWidget *rows(ServerListWidget &widget)
{
    return child<QListWidget>(widget, "serverSites");
}

// Reads the site stored under Qt::UserRole, not the row's display text.
QStringList rowIds(ServerListWidget &widget)
{
    QStringList ids;
    for (int row = 0; row < rows(widget)->count(); ++row)
        ids.append(rows(widget)->item(row)->data(Qt::UserRole).value<HalvorixServerSite>().getId());
    return ids;
}

// The identifier of the selected row; empty when no row is selected.
QString selectedId(ServerListWidget &widget)
{
    // Takes the item text as the id, which agrees with rowIds only while the rows show their ids.
    const QList<QListWidgetItem *> selected = rows(widget)->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

// What a user's pick in a combo box does: the entry becomes current and
// "activated" is emitted.
void choose(QComboBox *box, const QString &text)
{
    // With no entry of that text, QVERIFY2 fails with the text as its message and returns from
    // this helper.
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    // setCurrentIndex never emits activated, which Qt sends only for a user's choice, so the
    // signal is emitted by hand.
    emit box->activated(index);
}

QString storedOrder()
{
    return Settings().getServerSitesOrder()->getDisplayName();
}

// Linear search by display name; gives nullptr for an unknown name.
const ServerSitesOrder *orderNamed(const QString &name)
{
    for (const ServerSitesOrder *order : ServerSitesOrder::ALLORDERSLIST()) {
        if (order->getDisplayName() == name)
            return order;
    }
    return nullptr;
}

// Relies on the combo box keeping its default QStandardItemModel; any other model would make the
// cast null.
bool entryEnabled(QComboBox *box, int index)
{
    return qobject_cast<QStandardItemModel *>(box->model())->item(index)->isEnabled();
}

// Distinct opaque colours, so each state and line can be told apart.
class ProbeStyle : public ServerListWidgetStyle
{
public:
    // Pure yellow and black pens, and red, green and blue brushes, so one sampled pixel tells
    // which pen or brush painted it.
    QPen separatorPen() const override { return rowPen(Qt::yellow); }
    QPen textPen() const override { return rowPen(Qt::black); }
    QBrush selectedBrush() const override { return QBrush(Qt::red); }
    QBrush hoverBrush() const override { return QBrush(Qt::green); }
    QBrush normalBrush() const override { return QBrush(Qt::blue); }
    QFont font() const override { return QFont(); }
};

// A row painted at an offset inside a larger picture, so that a painter that
// ignores the row's position is caught.
const QRect ROW(10, 40, 300, 40);

// The picture is 320x120 for the 300x40 row at (10, 40): ROW.right() 309 + 11, ROW.bottom() 79 +
// 41. The white margin shows any paint outside the row, and the model holds one item with the id
// as text and the site under Qt::UserRole, as the list's rows do.
QImage paintRow(const HalvorixServerSite &site, QStyle::State state)
{
    QStandardItemModel model;
    auto *item = new QStandardItem(site.getId());
    item->setData(QVariant::fromValue(site), Qt::UserRole);
    model.appendRow(item);
    QImage image(ROW.right() + 11, ROW.bottom() + 41, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = ROW;
    option.state = state;
    ServerSiteItemDelegate().paint(&painter, option, model.index(0, 0));
    return image;
}

// Right-hand badge square and the one to its left, side 20 (half the row).
const QRect PIN_SQUARE(ROW.left() + ROW.width() - 25, ROW.top() + 10, 20, 20);
// With ROW at x 10 and width 300, the pin square spans x 285 to 304 and y 50 to 69, and the
// stealth square spans x 265 to 284.
const QRect STEALTH_SQUARE(ROW.left() + ROW.width() - 45, ROW.top() + 10, 20, 20);

// The badge images drawn in this order over the background, scaled into a square.
QImage badgeSquare(const QColor &background, const QStringList &images)
{
    // Later images are drawn over earlier ones, so {PIN, DEDICATED_BADGE} puts the dedicated badge
    // on top.
    QImage square(20, 20, QImage::Format_ARGB32_Premultiplied);
    square.fill(background);
    QPainter painter(&square);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const QString &image : images)
        painter.drawImage(square.rect(), QImage(image));
    return square;
}

// Text and badges drawn two ways differ by a step or two of colour.
bool sameColours(const QImage &a, const QImage &b)
{
    // A tolerance of 2 in the SameColours overload absorbs the small differences that come from
    // scaling and anti-aliasing.
    return sameColours(a, b, 2);
}

const QString PIN = QStringLiteral(":/images/halvorix-pushpin.png");
const QString GREY_PIN = QStringLiteral(":/images/halvorix-pushpin-grey.png");
const QString DEDICATED_BADGE = QStringLiteral(":/images/dedicated-ip.png");
const QString STEALTH_BADGE = QStringLiteral(":/images/ic_stealth.png");

} // namespace

// Lets QStyle::State serve as a QTest data column in rowBackground_data.
Q_DECLARE_METATYPE(QStyle::State)

class TestServerListWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(vpnbackend);
        // Installed once for the whole run, so fallbackStyleWhenNoneIsSet can read captured.
        previousHandler = qInstallMessageHandler(capture);
    }

    // Runs before each test: the own location is PARIS, the order is Custom First, and usage is
    // three for Tokyo and one for Sydney, which decides the Usage order. The branded style is set;
    // tests that need the probe colours replace it.
    void init()
    {
        Settings settings;
        settings.setMyLocation(PARIS);
        settings.setServerSitesOrder(ServerSitesOrder::CUSTOMFIRSTORDER());
        UserStatistics &statistics = UserStatistics::getUserStatistics();
        statistics.clearInternalStatistics();
        for (const QString &id : {TOKYO, TOKYO, TOKYO, SYDNEY})
            statistics.addOneUsageToServer(id);
        ServerListWidgetStyle::setInstance(QSharedPointer<StyleOrvalVpn>::create());
    }

    void formAsBuilt()
    {
        ServerListWidget widget;
        QCOMPARE(widget.size(), QSize(400, 300));
        QCOMPARE(widget.windowTitle(), QStringLiteral("Form"));
        QCOMPARE(child<QLabel>(widget, "sortLabel")->text(), QStringLiteral("Sort:"));
        QCOMPARE(child<QLabel>(widget, "filterLabel")->text(), QStringLiteral("Filter:"));
        QCOMPARE(child<QPushButton>(widget, "dismiss")->text(), QStringLiteral("Dismiss"));
        QVERIFY(child<QComboBox>(widget, "sortComboBox"));
        QListWidget *list = rows(widget);
        QVERIFY(qobject_cast<ServerSiteItemDelegate *>(list->itemDelegate()));
        QVERIFY(list->hasMouseTracking());
        QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(list->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
        // The row height of 40 matches ROW, and the hint ignores both the option and the index.
        QCOMPARE(list->itemDelegate()->sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(200, 40));

        QComboBox *filter = child<QComboBox>(widget, "filterComboBox");
        QStringList regions;
        for (int i = 0; i < filter->count(); ++i) {
            regions.append(filter->itemText(i));
            // Each filter entry carries a Region whose display name is the entry's text.
            QCOMPARE(filter->itemData(i).value<Region>().getDisplayName(), filter->itemText(i));
        }
        QCOMPARE(regions,
                 (QStringList {"All", "Asia", "Europe", "North America", "South America", "Oceania", "Africa"}));
        QCOMPARE(filter->currentIndex(), 0);

        QFile sheet(QStringLiteral(":/resources/serverlistwidget.qss"));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        // The applied sheet must equal the resource byte for byte, read as Latin-1.
        QCOMPARE(widget.styleSheet(), QString::fromLatin1(sheet.readAll()));
    }

    void orders_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("located");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("ids");

        const QStringList customFirst {DEDICATED, LONDON, SYDNEY, SAO_PAULO, TOKYO, DALLAS};
        // The dedicated site, then pinned London, then the rest by country name: Australia,
        // Brazil, Japan, United States.
        QTest::newRow("custom first") << "Custom First" << true << "Custom First" << customFirst;
        // Sorted by country name, not by id: Australia, Brazil, Germany, Japan, United Kingdom,
        // United States.
        QTest::newRow("alphabetical") << "Alphabetical" << true << "Alphabetical"
                                      << QStringList {SYDNEY, SAO_PAULO, DEDICATED, TOKYO, LONDON, DALLAS};
        QTest::newRow("reverse") << "Reverse Alph." << true << "Reverse Alph."
                                 << QStringList {DALLAS, LONDON, TOKYO, DEDICATED, SAO_PAULO, SYDNEY};
        // Tokyo with three uses, then Sydney with one; the unused sites follow in the alphabetical
        // order.
        QTest::newRow("usage") << "Usage" << true << "Usage"
                               << QStringList {TOKYO, SYDNEY, SAO_PAULO, DEDICATED, LONDON, DALLAS};
        // Nearest to PARIS first. The dedicated site at 52.52, 13.38 comes after London and before
        // Dallas.
        QTest::newRow("proximity") << "Proximity" << true << "Proximity"
                                   << QStringList {LONDON, DEDICATED, DALLAS, SAO_PAULO, TOKYO, SYDNEY};
        QTest::newRow("alphabetical, no location") << "Alphabetical" << false << "Alphabetical"
                                                   << QStringList {SYDNEY, SAO_PAULO, DEDICATED, TOKYO, LONDON, DALLAS};
        // The stored order is unavailable: the first available one takes its place.
        QTest::newRow("proximity, no location") << "Proximity" << false << "Custom First" << customFirst;
    }

    void orders()
    {
        QFETCH(QString, stored);
        QFETCH(bool, located);
        QFETCH(QString, current);
        Settings settings;
        // A default GeoLocation stands for no known own location.
        settings.setMyLocation(located ? PARIS : GeoLocation());
        settings.setServerSitesOrder(orderNamed(stored));

        Models models;
        ServerListWidget widget;
        follow(widget, models);
        QComboBox *sort = child<QComboBox>(widget, "sortComboBox");
        QStringList entries;
        for (int i = 0; i < sort->count(); ++i) {
            entries.append(sort->itemText(i));
            QCOMPARE(sort->itemData(i).value<const ServerSitesOrder *>(), orderNamed(sort->itemText(i)));
            // Only the fifth entry, Proximity, depends on the location: it is disabled without
            // one, and every other entry is enabled.
            QCOMPARE(entryEnabled(sort, i), i != 4 || located);
        }
        QCOMPARE(entries, (QStringList {"Custom First", "Alphabetical", "Reverse Alph.", "Usage", "Proximity"}));
        QCOMPARE(sort->currentText(), current);
        QTEST(rowIds(widget), "ids");
        // Each rebuild writes the order it used.
        QCOMPARE(storedOrder(), current);
    }

    void choosingAnOrderResortsStoresItAndKeepsTheSelection()
    {
        Models models;
        ServerListWidget widget;
        follow(widget, models);
        // fixtureSites()[1] is Tokyo, built anew; the row with the same id is selected.
        widget.setCurrentServerSite(fixtureSites()[1]);
        QCOMPARE(selectedId(widget), TOKYO);

        choose(child<QComboBox>(widget, "sortComboBox"), QStringLiteral("Reverse Alph."));
        QCOMPARE(rowIds(widget), (QStringList {DALLAS, LONDON, TOKYO, DEDICATED, SAO_PAULO, SYDNEY}));
        QCOMPARE(selectedId(widget), TOKYO);
        QCOMPARE(storedOrder(), QStringLiteral("Reverse Alph."));
    }

    // A reading of the model reaches the list without anyone handing it the sites.
    void listsEachReadingOfTheModel()
    {
        Models models;
        ServerListWidget widget;
        follow(widget, models);
        QCOMPARE(rowIds(widget).size(), 6);

        *models.catalogue = {placed("USA", "Dallas", 32.78, -96.80), placed("JPN", "Tokyo", 35.68, 139.69)};
        // The reading reaches the widget through the model it follows. Custom First puts Japan
        // before the United States, so Tokyo comes before Dallas.
        models.sites.reload();
        QCOMPARE(rowIds(widget), (QStringList {TOKYO, DALLAS}));
    }

    void proximityGoesByTheLatestOwnLocation_data()
    {
        QTest::addColumn<bool>("sortedAnew");
        QTest::newRow("sorted anew, as the window does on showing it") << true;
        QTest::newRow("as the session tells of it") << false;
    }

    // A look-up found the user elsewhere since the reading: the list sorts by
    // the new location as soon as the session has it.
    void proximityGoesByTheLatestOwnLocation()
    {
        QFETCH(bool, sortedAnew);
        // Set before Models and follow, so the first listing is by proximity from PARIS.
        Settings().setServerSitesOrder(ServerSitesOrder::PROXIMITYORDER());
        Models models;
        ServerListWidget widget;
        follow(widget, models);
        QCOMPARE(rowIds(widget).first(), LONDON);

        // Both the stored location and the session move to OSAKA. In the row with sortedAnew
        // false, only the session's change can reorder the list.
        Settings().setMyLocation(OSAKA);
        models.session.setOwnLocation(OSAKA);
        if (sortedAnew)
            widget.resortServerSites();
        // Distances from OSAKA: Tokyo, Sydney, the site at 52.52, 13.38, London, Dallas, Sao
        // Paulo.
        QCOMPARE(rowIds(widget), (QStringList {TOKYO, SYDNEY, DEDICATED, LONDON, DALLAS, SAO_PAULO}));
    }

    void regions_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("selected");
        // London is the current site, so it is selected whenever the filter lists it.
        QTest::newRow("all") << "All" << QStringList {DEDICATED, LONDON, SYDNEY, SAO_PAULO, TOKYO, DALLAS} << LONDON;
        QTest::newRow("europe") << "Europe" << QStringList {DEDICATED, LONDON} << LONDON;
        // London is not in Asia, so nothing is selected.
        QTest::newRow("asia, current not listed") << "Asia" << QStringList {TOKYO} << QString();
        QTest::newRow("north america") << "North America" << QStringList {DALLAS} << QString();
        QTest::newRow("south america") << "South America" << QStringList {SAO_PAULO} << QString();
        QTest::newRow("oceania") << "Oceania" << QStringList {SYDNEY} << QString();
        // No fixture site is in Africa: no rows and nothing selected.
        QTest::newRow("africa, empty") << "Africa" << QStringList() << QString();
    }

    void regions()
    {
        QFETCH(QString, region);
        Models models;
        ServerListWidget widget;
        follow(widget, models);
        // fixtureSites()[2] is London.
        widget.setCurrentServerSite(fixtureSites()[2]);
        choose(child<QComboBox>(widget, "filterComboBox"), region);
        QTEST(rowIds(widget), "ids");
        QTEST(selectedId(widget), "selected");
    }

    void currentSite_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("site"); // index into fixtureSites()
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("remembered");
        QTest::newRow("listed") << "All" << 3 << SYDNEY << SYDNEY;
        // Paris is not among the sites, so the first Custom First row, the dedicated site, is
        // selected. Dallas, named at the start of currentSite, stays remembered and comes back
        // after a rebuild.
        QTest::newRow("not listed: first row, previous one kept") << "All" << -1 << DEDICATED << DALLAS;
        // The list was left filtered on Asia; the main window sorts it anew
        // and names a European site.
        QTest::newRow("left filtered elsewhere") << "Asia" << 2 << LONDON << LONDON;
    }

    void currentSite()
    {
        QFETCH(QString, filter);
        QFETCH(int, site);
        Models models;
        ServerListWidget widget;
        follow(widget, models);
        // Dallas is named before the filter, which makes it the remembered site for the Paris row.
        widget.setCurrentServerSite(fixtureSites()[0]);
        choose(child<QComboBox>(widget, "filterComboBox"), filter);

        // After a resort and a newly named site, the filter is back on All with all six rows,
        // whatever region was chosen before.
        widget.resortServerSites();
        widget.setCurrentServerSite(site < 0 ? placed("FRA", "Paris", 48.86, 2.35) : fixtureSites()[site]);
        QCOMPARE(child<QComboBox>(widget, "filterComboBox")->currentText(), QStringLiteral("All"));
        QCOMPARE(rowIds(widget).size(), 6);
        QTEST(selectedId(widget), "selected");
        // The current item follows the selection, so keyboard moves start from the selected row.
        QCOMPARE(rows(widget)->currentItem()->text(), selectedId(widget));

        // A rebuild selects the remembered site again.
        choose(child<QComboBox>(widget, "sortComboBox"), QStringLiteral("Alphabetical"));
        QTEST(selectedId(widget), "remembered");
    }

    void emptyListSelectsNothing()
    {
        Models models {HalvorixServerSitesList()};
        ServerListWidget widget;
        follow(widget, models);
        // An empty list has no first row to fall back to, so nothing is selected.
        widget.setCurrentServerSite(fixtureSites()[0]);
        QCOMPARE(rows(widget)->count(), 0);
        QCOMPARE(selectedId(widget), QString());
    }

    // The widget follows no model: the filter change leaves it empty and must not overwrite the
    // stored Alphabetical order.
    void filterBeforeAnyListNeitherSortsNorStores()
    {
        Settings().setServerSitesOrder(ServerSitesOrder::ALPHABETICALORDER());
        ServerListWidget widget;
        choose(child<QComboBox>(widget, "filterComboBox"), QStringLiteral("Europe"));
        QCOMPARE(rows(widget)->count(), 0);
        QCOMPARE(storedOrder(), QStringLiteral("Alphabetical"));
    }

    void clickReportsTheSiteAndDismissIsSignalled()
    {
        Models models;
        ServerListWidget widget;
        follow(widget, models);
        widget.show();
        // Clicks reach the viewport only once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QSignalSpy selected(&widget, &ServerListWidget::serverSiteSelected);
        QSignalSpy dismissed(&widget, &ServerListWidget::dismissed);

        QListWidget *list = rows(widget);
        // Under Custom First, row 2 is Sydney, the stealth site of the fixture.
        const QRect third = list->visualItemRect(list->item(2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
        QCOMPARE(selected.count(), 1);
        // The first argument of the first emission.
        const HalvorixServerSite site = selected.first().first().value<HalvorixServerSite>();
        QCOMPARE(site.getId(), SYDNEY);
        QVERIFY(site.isStealth());
        QCOMPARE(dismissed.count(), 0);

        QTest::mouseClick(child<QPushButton>(widget, "dismiss"), Qt::LeftButton);
        QCOMPARE(dismissed.count(), 1);
        // The dismiss button emits dismissed and nothing else.
        QCOMPARE(selected.count(), 1);
    }

    void fallbackStyleWhenNoneIsSet()
    {
        // An empty pointer clears the style. getInstance then falls back to StyleBasic, warns once
        // and keeps that instance, so a second call gives the same object and no second warning.
        ServerListWidgetStyle::setInstance({});
        captured.clear();
        ServerListWidgetStyle *style = ServerListWidgetStyle::getInstance();
        QVERIFY(dynamic_cast<StyleBasic *>(style));
        QVERIFY(captured.contains(QStringLiteral("Warning, ServerListWidgetStyle not set: use StyleBasic")));
        QCOMPARE(ServerListWidgetStyle::getInstance(), style);
        QCOMPARE(captured.count(QStringLiteral("Warning, ServerListWidgetStyle not set: use StyleBasic")), 1);

        // The row painter falls back the same way.
        ServerListWidgetStyle::setInstance({});
        captured.clear();
        paintRow(fixtureSites()[0], QStyle::State_None);
        QVERIFY(captured.contains(QStringLiteral("Warning, ServerListWidgetStyle not set: use StyleBasic")));
    }

    void rowBackground_data()
    {
        QTest::addColumn<QStyle::State>("state");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("normal") << QStyle::State(QStyle::State_Enabled) << QColor(Qt::blue);
        QTest::newRow("hover") << QStyle::State(QStyle::State_Enabled | QStyle::State_MouseOver) << QColor(Qt::green);
        QTest::newRow("selected") << QStyle::State(QStyle::State_Enabled | QStyle::State_Selected) << QColor(Qt::red);
        // Selected wins over hover: red, not green.
        QTest::newRow("selected under the mouse")
            << QStyle::State(QStyle::State_Selected | QStyle::State_MouseOver) << QColor(Qt::red);
    }

    void rowBackground()
    {
        QFETCH(QStyle::State, state);
        QFETCH(QColor, colour);
        ServerListWidgetStyle::setInstance(QSharedPointer<ProbeStyle>::create());
        // fixtureSites()[0] is Dallas, a plain site without badges.
        const QImage image = paintRow(fixtureSites()[0], state);
        // Filled from corner to corner, the separator on the bottom line,
        // nothing outside the row.
        QCOMPARE(image.pixelColor(ROW.topLeft()), colour);
        QCOMPARE(image.pixelColor(ROW.right(), ROW.top()), colour);
        // x + 37 sits just right of the flag and clear of the text, so the background shows there.
        QCOMPARE(image.pixelColor(ROW.left() + 37, ROW.top() + 3), colour);
        QCOMPARE(image.pixelColor(ROW.left() + 37, ROW.bottom()), QColor(Qt::yellow));
        QCOMPARE(image.pixelColor(ROW.right(), ROW.bottom()), QColor(Qt::yellow));
        // One pixel outside the top, left and bottom edges must stay white, so the painter keeps
        // to option.rect.
        QCOMPARE(image.pixelColor(ROW.left(), ROW.top() - 1), QColor(Qt::white));
        QCOMPARE(image.pixelColor(ROW.left() - 1, ROW.top() + 3), QColor(Qt::white));
        QCOMPARE(image.pixelColor(ROW.left(), ROW.bottom() + 1), QColor(Qt::white));
        // The flag sits left, the country's name in the text pen from x + 40.
        QVERIFY(image.pixelColor(ROW.left() + 15, ROW.center().y()) != colour);
        bool text = false;
        // Looks for one pixel of the black text pen in the 40x20 area where the country's name
        // starts.
        for (int x = ROW.left() + 40; x < ROW.left() + 80 && !text; ++x) {
            for (int y = ROW.top(); y < ROW.top() + 20 && !text; ++y)
                text = image.pixelColor(x, y) == QColor(Qt::black);
        }
        QVERIFY(text);
    }

    void badges_data()
    {
        QTest::addColumn<QString>("pin"); // "", "on" or "off"
        QTest::addColumn<bool>("dedicated");
        QTest::addColumn<bool>("stealthFlag");
        QTest::addColumn<bool>("stealthOffered");
        QTest::addColumn<QStringList>("pinSquare");
        QTest::addColumn<QStringList>("stealthSquare");
        QTest::newRow("none") << "" << false << false << false << QStringList() << QStringList();
        QTest::newRow("pinned") << "on" << false << false << false << QStringList {PIN} << QStringList();
        QTest::newRow("pin switched off")
            << "off" << false << false << false << QStringList {GREY_PIN} << QStringList();
        QTest::newRow("dedicated") << "" << true << false << false << QStringList {DEDICATED_BADGE} << QStringList();
        // Both badges share the pin square, the dedicated one drawn last.
        QTest::newRow("dedicated over the pin")
            << "on" << true << false << false << QStringList {PIN, DEDICATED_BADGE} << QStringList();
        QTest::newRow("stealth flag") << "" << false << true << false << QStringList() << QStringList {STEALTH_BADGE};
        // A stealth offer shows the stealth badge even though the site's stealth flag is false.
        QTest::newRow("stealth offer, pinned")
            << "on" << false << false << true << QStringList {PIN} << QStringList {STEALTH_BADGE};
    }

    void badges()
    {
        QFETCH(QString, pin);
        QFETCH(bool, dedicated);
        QFETCH(bool, stealthFlag);
        QFETCH(bool, stealthOffered);
        QFETCH(QStringList, pinSquare);
        QFETCH(QStringList, stealthSquare);
        ServerListWidgetStyle::setInstance(QSharedPointer<ProbeStyle>::create());

        // mid(0, 1) keeps only the plain UDP offer, for rows without a stealth offer.
        const QList<OpenVpnConfigCipher> offers {offer("UDP", 1194), stealthOffer("UDP", 443)};
        HalvorixServerSite row = dedicated
                                     ? HalvorixServerSite("DEU", "Box", "u", "t", stealthFlag, false, QDir(),
                                                          stealthOffered ? offers : offers.mid(0, 1),
                                                          QHostAddress("192.0.2.7"), GeoLocation(), QString(), 0)
                                     : site("DEU", "Berlin", stealthOffered ? offers : offers.mid(0, 1), stealthFlag);
        // An empty pin stores nothing; "off" stores an address with the pin switched off.
        if (!pin.isEmpty())
            row = pinned(row, "198.51.100.9", pin == "on");

        const QImage image = paintRow(row, QStyle::State_Enabled);
        // The probe's normal brush, which State_Enabled selects.
        const QColor background(Qt::blue);
        QVERIFY(sameColours(image.copy(PIN_SQUARE), badgeSquare(background, pinSquare)));
        QVERIFY(sameColours(image.copy(STEALTH_SQUARE), badgeSquare(background, stealthSquare)));
        // The badge pictures tell the layers apart.
        QVERIFY(!sameColours(badgeSquare(background, {PIN, DEDICATED_BADGE}),
                             badgeSquare(background, {DEDICATED_BADGE, PIN})));
        QVERIFY(!sameColours(badgeSquare(background, {PIN}), badgeSquare(background, {GREY_PIN})));
        // In the probe's colours, not the product's (see rows-branded for those).
        Screenshot::save(image.copy(ROW).scaled(ROW.size() * 2),
                         QStringLiteral("probe-badges-")
                             + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    }

    void textLines_data()
    {
        QTest::addColumn<HalvorixServerSite>("row");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("city") << site("DEU", "Berlin") << "Germany"
                              << "Berlin";
        QTest::newRow("dedicated address") << dedicatedSite("DEU", "My server", "192.0.2.1") << "Germany"
                                           << "My server (192.0.2.1)";
        QTest::newRow("unknown country") << site("XXX", "Nowhere") << CountryCode::findByIsoCode("XXX").getName()
                                         << "Nowhere";
    }

    // Each line against the same text drawn where and how the row puts it:
    // the country in bold 13 px above the middle, the second line in 11 px
    // below it.
    void textLines()
    {
        QFETCH(HalvorixServerSite, row);
        QFETCH(QString, first);
        QFETCH(QString, second);
        ServerListWidgetStyle::setInstance(QSharedPointer<ProbeStyle>::create());
        const QImage image = paintRow(row, QStyle::State_Enabled);

        // Left of the badges, above the separator.
        const QRect text(QPoint(ROW.left() + 40, ROW.top()), QPoint(ROW.right() - 50, ROW.bottom() - 1));
        // A copy of the painted row with the text area blanked in the probe's background and the
        // two lines drawn again; only that area is compared.
        QImage expected = image;
        QPainter painter(&expected);
        painter.fillRect(text, Qt::blue);
        painter.setPen(Qt::black);
        const auto drawLine = [&painter](const QRect &area, int weight, int pixelSize, Qt::Alignment alignment,
                                         const QString &line) {
            QFont font;
            font.setWeight(weight);
            font.setPixelSize(pixelSize);
            painter.setFont(font);
            painter.drawText(area, int(alignment), line);
        };
        // The first line ends 20 pixels below the top, the row's middle, and sits on the bottom of
        // its area.
        drawLine(QRect(QPoint(ROW.left() + 40, ROW.top()), QPoint(ROW.right(), ROW.bottom() - 20)), QFont::Bold, 13,
                 Qt::AlignLeft | Qt::AlignBottom, first);
        // The second line starts at the row's middle and hangs from the top of its area.
        drawLine(QRect(QPoint(ROW.left() + 40, ROW.top() + 20), ROW.bottomRight()), QFont::Normal, 11,
                 Qt::AlignLeft | Qt::AlignTop, second);
        painter.end();
        QVERIFY(sameColours(image.copy(text), expected.copy(text)));
    }

    // A selected pinned row, a dedicated one ("city (address)") and an unknown
    // country, painted with the branded style for people to look at.
    void brandedRowsPicture()
    {
        // Three rows of 40 pixels each, 300 wide, on a dark fill.
        QImage strip(ROW.width(), 3 * 40, QImage::Format_ARGB32_Premultiplied);
        strip.fill(QColor(0x2b, 0x3a, 0x4a));
        QStandardItemModel model;
        // London (pinned), the dedicated site and an unknown country at 0, 0.
        const QList<HalvorixServerSite> shown {fixtureSites()[2], fixtureSites()[4], placed("XXX", "Nowhere", 0, 0)};
        for (const HalvorixServerSite &site : shown) {
            auto *item = new QStandardItem(site.getId());
            item->setData(QVariant::fromValue(site), Qt::UserRole);
            model.appendRow(item);
        }
        QPainter painter(&strip);
        for (int row = 0; row < shown.size(); ++row) {
            QStyleOptionViewItem option;
            option.rect = QRect(0, 40 * row, ROW.width(), 40);
            // Only the first row is painted selected.
            option.state = row == 0 ? QStyle::State_Selected : QStyle::State_Enabled;
            ServerSiteItemDelegate().paint(&painter, option, model.index(row, 0));
        }
        painter.end();
        // Passes whenever Screenshot::save returns a non-empty string.
        QVERIFY(!Screenshot::save(strip.scaled(strip.size() * 2), QStringLiteral("rows-branded")).isEmpty());
    }

    // Clears the style after each test, so init sets a fresh one and no probe style carries over.
    void cleanup() { ServerListWidgetStyle::setInstance({}); }
};

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class lives in this
// .cpp.
QTEST_MAIN(TestServerListWidget)
#include "tst_serverlistwidget.moc"
