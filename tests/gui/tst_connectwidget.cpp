// The connect panel offscreen, over the built-in catalogue: which site becomes
// current, when Connect may be pressed, what Connect emits and stores, the
// pinned-IP row, the preferences link and clicks on the site area.
#include "AnsweringMessageBoxFactory.h"
#include "BuiltInCatalogue.h"
#include "FakeBackendStateTracker.h"
#include "RecordingOsAbstraction.h"
#include "RecordingVpnBackend.h"
#include "SiteConnectionParameters.h"

#include "backend/OpenVpnConnectionParameters.h"
#include "catalogue/HalvorixConfig.h"
#include "catalogue/ServerSiteModel.h"
#include "gui/OrvalVPNConnectWidget.h"
#include "openvpn/ConnectVia.h"
#include "prefs/Settings.h"
#include "prefs/UserStatistics.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

Q_DECLARE_METATYPE(Settings::IksSettings)

using BuiltInCatalogue::child;
using BuiltInCatalogue::sites;

namespace {

// Stored as the user's own location in the defaultSite rows marked "located"; from this point the
// data expect CHE-Zurich to be the nearest site in both catalogues.
const GeoLocation VIENNA(48.2082, 16.3738);

// The panel on a model of its own, which reads the sites that setSites gives.
struct Panel
{
    // The model's site source returns this list, but only when model.reload runs, so assigning it
    // alone does not change what the panel shows; setSites does both steps.
    QList<HalvorixServerSite> catalogue;
    // The first source reads catalogue through the captured this and the second gives no stealth
    // proxies. Members are destroyed in reverse order, so the widget goes before the model it
    // follows.
    ServerSiteModel model {{[this] { return catalogue; }, [] { return QList<StealthProxy>(); }}};
    OrvalVPNConnectWidget widget;
    // The widget is given its address in the constructor and counts each connection per site in
    // it; connect() expects a count of 1 because every Panel starts with a fresh one.
    UserStatistics statistics;

    Panel()
    {
        widget.setUserStatistics(&statistics);
        // The panel follows the model before any setSites, so the first reload already reaches the
        // widget and picks its current site.
        widget.followServerSites(model);
    }

    void setSites(const QList<HalvorixServerSite> &sites)
    {
        catalogue = sites;
        // After the reload the panel takes its current site from the new list; defaultSite shows
        // which site that is for each mix of stored site, location and catalogue.
        model.reload();
    }

    QPushButton &connect() const { return child<QPushButton>(widget, "connect"); }
    QLineEdit &username() const { return child<QLineEdit>(widget, "username"); }
    QLineEdit &password() const { return child<QLineEdit>(widget, "password"); }
    QCheckBox &remember() const { return child<QCheckBox>(widget, "rememberCredentials"); }
    QComboBox &protocolSelect() const { return child<QComboBox>(widget, "protocolSelect"); }
    QCheckBox &stunnel() const { return child<QCheckBox>(widget, "stunnelCheckbox"); }
    // For an empty catalogue this is "-", the identifier of the empty site, as the last rows of
    // defaultSite_data expect.
    QString currentId() const { return widget.getCurrentServerSite().getId(); }

    // A user's pick in one of the choice boxes.
    void pick(const char *box, const QString &text)
    {
        QComboBox &combo = child<QComboBox>(widget, box);
        // findText gives -1 when no entry has exactly this text; the entries are collected only so
        // that a failing pick lists what the box did offer, such as the port labels.
        const int index = combo.findText(text);
        QStringList entries;
        for (int i = 0; i < combo.count(); ++i)
            entries << combo.itemText(i);
        QVERIFY2(index >= 0, qPrintable(text + " not in " + entries.join('|')));
        // Setting the index changes the box but does not emit activated, which Qt sends only for a
        // user's choice; the invoke that follows sends it so the panel reacts as if clicked.
        combo.setCurrentIndex(index);
        // The signal the panel's slot is connected to by name.
        QVERIFY(QMetaObject::invokeMethod(&combo, "activated", Q_ARG(QString, text)));
    }
};

// Gives a null pointer unless the spy saw exactly one emission; otherwise gives the parameters of
// that emission cast down, which are also null if they are not OpenVPN ones, so one QVERIFY
// catches every case.
QSharedPointer<OpenVpnConnectionParameters> emitted(const QSignalSpy &spy)
{
    if (spy.size() != 1)
        return {};
    return spy.first().first().value<QSharedPointer<ConnectionParameters>>().dynamicCast<OpenVpnConnectionParameters>();
}

} // namespace

class TestConnectWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Loads the resources compiled into the backend library; install must succeed before any
        // test, since the tests build their sites from the built-in catalogue.
        Q_INIT_RESOURCE(vpnbackend);
        // QSignalSpy stores signal arguments as QVariant; these registrations let it keep the
        // connection parameters and sites, which the tests then read back with value().
        qRegisterMetaType<QSharedPointer<ConnectionParameters>>();
        qRegisterMetaType<HalvorixServerSite>();
        QVERIFY(BuiltInCatalogue::install());
    }

    void init()
    {
        // Runs before every row: preferences go back to their defaults and credentials are
        // forgotten, so rows that need remembered credentials store them themselves.
        BuiltInCatalogue::resetPreferences();
        Settings().forgetCredentials();
    }

    void defaultSite_data()
    {
        // "stored" is the default site written beforehand, "current" the site the panel must take,
        // and "firstAfterwards" the site an unknown identifier falls back to, which shows how the
        // list is ordered.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("located");
        QTest::addColumn<QStringList>("catalogue");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("firstAfterwards");

        const QStringList withDallas {"USA-Dallas", "CHE-Zurich", "JPN-Tokyo"};
        const QStringList withoutDallas {"GBR-London", "JPN-Tokyo", "CHE-Zurich"};
        QTest::newRow("nothing known: Dallas") << "" << false << withDallas << "USA-Dallas"
                                               << "USA-Dallas";
        QTest::newRow("nothing known, no Dallas: first") << "" << false << withoutDallas << "GBR-London"
                                                         << "GBR-London";
        QTest::newRow("located: nearest, list stays by distance") << "" << true << withDallas << "CHE-Zurich"
                                                                  << "CHE-Zurich";
        QTest::newRow("located, no Dallas") << "" << true << withoutDallas << "CHE-Zurich"
                                            << "CHE-Zurich";
        // With a stored site the list is not sorted by distance: Tokyo is current, yet the
        // fallback is USA-Dallas, first as given, whereas the located rows without a stored site
        // fall back to Zurich.
        QTest::newRow("stored wins over location") << "JPN-Tokyo" << true << withDallas << "JPN-Tokyo"
                                                   << "USA-Dallas";
        // XXX-Nowhere is not in the catalogue, so the stored choice is ignored and GBR-London,
        // first as given, is current; the known location does not sort the list here either.
        QTest::newRow("stored but gone: first, unsorted") << "XXX-Nowhere" << true << withoutDallas << "GBR-London"
                                                          << "GBR-London";
        QTest::newRow("empty catalogue: empty site") << "" << true << QStringList() << "-"
                                                     << "-";
        QTest::newRow("empty catalogue, stored") << "JPN-Tokyo" << false << QStringList() << "-"
                                                 << "-";
    }

    void defaultSite()
    {
        QFETCH(QString, stored);
        QFETCH(bool, located);
        QFETCH(QStringList, catalogue);
        QFETCH(QString, current);
        QFETCH(QString, firstAfterwards);
        // The preferences are written before the Panel is built, because the panel reads them when
        // setSites reloads the model.
        Settings settings;
        if (!stored.isEmpty())
            settings.setDefaultServerSite(stored);
        if (located)
            settings.setMyLocation(VIENNA);

        Panel panel;
        panel.setSites(sites(catalogue));
        QCOMPARE(panel.currentId(), current);
        // An unknown identifier takes the first site of the list as it is now.
        panel.model.setChosenSite(panel.model.siteFor(QStringLiteral("unknown")));
        QCOMPARE(panel.currentId(), firstAfterwards);
        // Nothing was stored by choosing.
        QCOMPARE(Settings().hasDefaultServerSite(), !stored.isEmpty());
    }

    void connectEnabled_data()
    {
        // "edit" names what is done after the fields are filled: nothing, clear one field, or type
        // bob and pw. "enabled" needs both fields filled and at least one site.
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("withSites");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("remembered") << true << "" << true << true;
        QTest::newRow("remembered, user cleared") << true << "clear user" << true << false;
        QTest::newRow("remembered, password cleared") << true << "clear password" << true << false;
        QTest::newRow("remembered, no sites") << true << "" << false << false;
        // Typing both fields does not help without a site: Connect stays off with an empty
        // catalogue however the credentials were filled.
        QTest::newRow("remembered, no sites, retyped") << true << "type both" << false << false;
        QTest::newRow("nothing remembered") << false << "" << true << false;
        QTest::newRow("typed") << false << "type both" << true << true;
        QTest::newRow("typed, no sites") << false << "type both" << false << false;
    }

    void connectEnabled()
    {
        QFETCH(bool, remembered);
        QFETCH(QString, edit);
        QFETCH(bool, withSites);
        QFETCH(bool, enabled);
        if (remembered)
            Settings().rememberCredentials(QStringLiteral("alice"), QStringLiteral("secret"));

        Panel panel;
        panel.setSites(withSites ? HalvorixConfig::getServerSites() : QList<HalvorixServerSite>());
        // Loads the remembered credentials into the fields, as the panel does each time it shows
        // again; the edits below are applied to the result.
        panel.widget.updateGUIFromSettings();
        if (edit == "clear user")
            panel.username().clear();
        else if (edit == "clear password")
            panel.password().clear();
        else if (edit == "type both") {
            QTest::keyClicks(&panel.username(), QStringLiteral("bob"));
            QTest::keyClicks(&panel.password(), QStringLiteral("pw"));
        }
        QCOMPARE(panel.connect().isEnabled(), enabled);

        // Nothing starts while Connect may not be pressed.
        QSignalSpy started(&panel.widget, &OrvalVPNConnectWidget::startOpenVpn243);
        // Shown so the click goes to a visible button as a user's click would; a disabled button
        // ignores it, which is what the next comparison checks.
        panel.widget.show();
        QTest::mouseClick(&panel.connect(), Qt::LeftButton);
        QCOMPARE(started.size(), enabled ? 1 : 0);
        // The empty site's identifier is never stored as the default, neither by a refused click
        // nor by a row without sites.
        QCOMPARE(Settings().defaultServerSite() == QLatin1String("-"), false);
    }

    void credentialsTheEngineCannotTake_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refusal");
        const QString longUser =
            "The user name is too long: at most 256 characters (fewer with accented or non-Latin letters).";
        const QString longPassword =
            "The password is too long: at most 256 characters (fewer with accented or non-Latin letters).";
        // Stored rows remember the credentials before the panel is built, so the refusal must show
        // at once, without any typing.
        QTest::newRow("typed, 5,000 characters") << false << QString(5000, 'u') << "pw" << longUser;
        QTest::newRow("stored, 5,000 characters") << true << QString(5000, 'u') << "pw" << longUser;
        QTest::newRow("as long as it may be") << false << QString(256, 'u') << QString(256, 'p') << "";
        // Two blanks before and one after make 259 characters, yet the row passes: blanks around
        // the name are dropped before the 256-byte limit is counted.
        QTest::newRow("blanks around do not count") << false << "  " + QString(256, 'u') + " "
                                                    << "pw"
                                                    << "";
        QTest::newRow("one byte too many") << false << QString(257, 'u') << "pw" << longUser;
        // U+00E9 takes two bytes in UTF-8, so 129 of them make 258 bytes and are refused although
        // they are only 129 characters.
        QTest::newRow("129 two-byte letters") << false << QString(129, QChar(0xE9)) << "pw" << longUser;
        QTest::newRow("long password") << false << "alice" << QString(300, 'p') << longPassword;
    }

    // A user name or password longer than the engine takes never gets to
    // it: Connect is refused at once and a line next to the fields says why.
    void credentialsTheEngineCannotTake()
    {
        QFETCH(bool, stored);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, refusal);
        if (stored)
            Settings().rememberCredentials(user, password);
        Panel panel;
        panel.setSites(HalvorixConfig::getServerSites());
        // The panel is shown first because isVisible is false for any child of a hidden window,
        // which would make the refusal line look hidden in every row.
        panel.widget.show();
        if (!stored) {
            panel.username().setText(user);
            panel.password().setText(password);
        }
        const QLabel &line = child<QLabel>(panel.widget, "credentialsCheck");
        QCOMPARE(line.isVisible(), !refusal.isEmpty());
        QCOMPARE(line.text(), refusal);
        QCOMPARE(panel.connect().isEnabled(), refusal.isEmpty());
        QSignalSpy started(&panel.widget, &OrvalVPNConnectWidget::startOpenVpn243);
        // Calls the connect path directly, past the disabled button, so the refusal must also hold
        // inside connectVPN and not only in the button's state.
        panel.widget.connectVPN();
        QCOMPARE(started.size(), refusal.isEmpty() ? 1 : 0);
        // Shortened, it may go.
        panel.username().setText(QStringLiteral("alice"));
        panel.password().setText(QStringLiteral("pw"));
        QVERIFY(!line.isVisible());
        QVERIFY(panel.connect().isEnabled());
    }

    void credentialsResetLeavesNothingToUndo_data()
    {
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<QString>("user");
        QTest::newRow("nothing remembered") << false << "";
        // "user" is what the name field must hold after the resets: the remembered name, or
        // nothing when no credentials are stored.
        QTest::newRow("remembered") << true << "alice";
    }

    // The panel resets the credentials each time it shows again, after every
    // connection: what was typed before must not come back by Undo, nor stay
    // in the fields' undo history, which would grow by every connection.
    void credentialsResetLeavesNothingToUndo()
    {
        QFETCH(bool, remembered);
        QFETCH(QString, user);
        if (remembered)
            Settings().rememberCredentials(QStringLiteral("alice"), QStringLiteral("secret"));
        Panel panel;
        panel.setSites(HalvorixConfig::getServerSites());
        // Three rounds of typing over the fields, each followed by the reset that a new connection
        // brings; after them neither the typed text nor its undo steps may remain.
        for (int connection = 0; connection < 3; ++connection) {
            panel.username().selectAll();
            QTest::keyClicks(&panel.username(), QStringLiteral("bob"));
            panel.password().selectAll();
            QTest::keyClicks(&panel.password(), QStringLiteral("pw"));
            panel.widget.updateGUIFromSettings();
        }
        QCOMPARE(panel.username().text(), user);
        // Undo must be unavailable and, tried anyway, leave the text unchanged, so bob never comes
        // back from an earlier round.
        QVERIFY(!panel.username().isUndoAvailable());
        panel.username().undo();
        QCOMPARE(panel.username().text(), user);
    }

    // The controller switches Connect off for a site without any transport;
    // the next site that has one switches it on again.
    void connectComesBackWithATransport()
    {
        // Credentials are remembered first so that only the chosen site decides whether Connect is
        // enabled.
        Settings().rememberCredentials(QStringLiteral("alice"), QStringLiteral("secret"));
        Panel panel;
        panel.setSites(HalvorixConfig::getServerSites());
        QVERIFY(panel.connect().isEnabled());

        // A site made by hand for CHE "Nowhere" lists no transports, so the protocol box ends up
        // empty and the controller switches Connect off.
        panel.model.setChosenSite(SiteConnectionParameters::makeSite(QStringLiteral("CHE"), QStringLiteral("Nowhere")));
        QCOMPARE(panel.protocolSelect().count(), 0);
        QVERIFY(!panel.connect().isEnabled());

        panel.model.setChosenSite(sites({"CHE-Zurich"}).first());
        QVERIFY(panel.connect().isEnabled());
    }

    void connect_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("transport");
        // "port" is a label in the port box, such as "53 ( SHA256 )"; backendPort and backendAuth
        // are the port and auth the parameters must carry for it, 53 and SHA256 here.
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("cipher");
        QTest::addColumn<bool>("stunnel");
        QTest::addColumn<bool>("remember");
        // The IKS and TUN/TAP preferences differ between the two rows, so each row shows the
        // parameters copying what the preferences hold.
        QTest::addColumn<Settings::IksSettings>("iks");
        QTest::addColumn<bool>("tunTapCheck");
        QTest::addColumn<int>("backendPort");
        QTest::addColumn<QString>("backendAuth");

        QTest::newRow("UDP 53, remembered")
            << "CHE-Zurich"
            << "UDP"
            << "53 ( SHA256 )"
            << "AES-256-GCM" << false << true << Settings::ENABLE << true << 53 << "SHA256";
        QTest::newRow("TCP 443 with stunnel, forgotten")
            << "JPN-Tokyo"
            << "TCP"
            << "443 ( SHA512 )"
            << "CHACHA20-POLY1305" << true << false << Settings::NOOP << false << 443 << "SHA512";
    }

    void connect()
    {
        QFETCH(QString, site);
        QFETCH(QString, transport);
        QFETCH(QString, port);
        QFETCH(QString, cipher);
        QFETCH(bool, stunnel);
        QFETCH(bool, remember);
        QFETCH(Settings::IksSettings, iks);
        QFETCH(bool, tunTapCheck);
        QFETCH(int, backendPort);
        QFETCH(QString, backendAuth);
        Settings settings;
        // Old credentials are stored first, so the row with Remember unticked shows that a
        // connection removes them, not only that nothing new was stored.
        settings.rememberCredentials(QStringLiteral("old"), QStringLiteral("old-secret"));
        settings.setIksEnableOnConnect(iks);
        settings.setCheckTunTapOnConnect(tunTapCheck);

        Panel panel;
        panel.setSites(HalvorixConfig::getServerSites());
        // The choices are made as a user makes them, site first and then transport, port and
        // cipher; each pick fails with the box's entries listed when its label is missing.
        panel.model.setChosenSite(sites({site}).first());
        panel.pick("protocolSelect", transport);
        panel.pick("portSelect", port);
        panel.pick("cipherSelect", cipher);
        panel.stunnel().setChecked(stunnel);
        // The typed credentials replace the old ones the panel filled in from the preferences.
        panel.username().setText(QStringLiteral("alice"));
        panel.password().setText(QStringLiteral("secret"));
        panel.remember().setChecked(remember);

        QSignalSpy started(&panel.widget, &OrvalVPNConnectWidget::startOpenVpn243);
        QTest::mouseClick(&panel.connect(), Qt::LeftButton);
        const QSharedPointer<OpenVpnConnectionParameters> parameters = emitted(started);
        QVERIFY(parameters);
        QCOMPARE(parameters->getServerSite().getId(), site);
        // Both sides go through ConnectVia, so "UDP" and "TCP" match however ConnectVia spells
        // them in text.
        QCOMPARE(parameters->getConnectVia().toString(), ConnectVia::fromString(transport).toString());
        QCOMPARE(parameters->getCipher().getPort(), backendPort);
        QCOMPARE(parameters->getCipher().getAuth(), backendAuth);
        QCOMPARE(parameters->getCipher().getCipher(), cipher);
        QCOMPARE(parameters->getSTunnelMode(),
                 stunnel ? ConnectionParameters::WITH_STUNNEL : ConnectionParameters::NO_STUNNEL);
        QCOMPARE(parameters->getIksSettings(), iks);
        QCOMPARE(parameters->getTunTapDriverCheck(), tunTapCheck);
        // The route-program check is switched on in both rows, whatever the preferences say.
        QVERIFY(parameters->getManageRouteProgramCheck());

        // A fresh Settings reads back what the click stored: the site, transport, cipher, a port
        // list containing the chosen port, and the stunnel choice.
        Settings after;
        QCOMPARE(after.defaultServerSite(), site);
        const OpenVpnConfigurationModel stored = after.defaultOpenVpn243SelectionConfigCipher();
        QCOMPARE(stored.getProtocolString(), transport);
        QCOMPARE(stored.getCipher(), cipher);
        QVERIFY(stored.getPorts().contains(backendPort));
        QCOMPARE(stored.stunnelEnabled(), stunnel);
        QCOMPARE(panel.statistics.getServerFrecuencyUsage().value(site), 1u);
        QCOMPARE(after.remembersCredentials(), remember);
        // With Remember unticked the stored name is empty, so the earlier "old" credentials are
        // gone as well.
        QCOMPARE(after.getUsername(), remember ? QStringLiteral("alice") : QString());
    }

    void pinnedIp_data()
    {
        // "pin" is empty for no stored address, or "on" or "off" for an address stored with that
        // switch; the row shows in both of the last two cases, and "off" strikes the address
        // through.
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("rowShown");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("toolTip");

        QTest::newRow("no pin") << "" << false << ""
                                << "";
        QTest::newRow("pin on") << "on" << true << ""
                                << "Pinned IP is turned on.\nYour public IP address will be 198.51.100.7.";
        QTest::newRow("pin off") << "off" << true << "QLabel{text-decoration: line-through;}"
                                 << "Pinned IP is turned off.\nYour public IP address will be random.";
    }

    void pinnedIp()
    {
        QFETCH(QString, pin);
        QFETCH(bool, rowShown);
        QFETCH(QString, style);
        QFETCH(QString, toolTip);
        const QString zurich = QStringLiteral("CHE-Zurich");
        Settings settings;
        // The pin for Zurich is forgotten first, so each row starts without one whatever an
        // earlier row stored.
        settings.forgetPinnedIP(zurich);
        if (!pin.isEmpty()) {
            settings.setPinnedIP(zurich, QHostAddress(QStringLiteral("198.51.100.7")));
            settings.setHasPinnedIP(zurich, pin == "on");
        }
        Panel panel;
        panel.setSites(HalvorixConfig::getServerSites());
        panel.model.setChosenSite(sites({zurich}).first());
        panel.widget.show();

        auto &pinBox = child<QCheckBox>(panel.widget, "pinServerIp");
        auto &remoteIp = child<QLabel>(panel.widget, "remoteIp");
        // The check box, the address, its caption and the Forget button appear and disappear
        // together.
        for (const char *name : {"pinServerIp", "remoteIp", "remoteIpLabel", "remoteIpForget"})
            QCOMPARE(child<QWidget>(panel.widget, name).isVisible(), rowShown);
        if (!rowShown)
            return;
        QCOMPARE(remoteIp.text(), QStringLiteral("198.51.100.7"));
        QCOMPARE(remoteIp.styleSheet(), style);
        QCOMPARE(remoteIp.toolTip(), toolTip);
        QCOMPARE(pinBox.isChecked(), pin == "on");
        QCOMPARE(pinBox.toolTip(), pin == "on" ? QStringLiteral("Disable pinned IP address.")
                                               : QStringLiteral("Enable pinned IP address."));

        // The pin box flips the stored switch; the site follows.
        QTest::mouseClick(&pinBox, Qt::LeftButton, {}, QPoint(7, pinBox.height() / 2));
        // The click inverts the switch: an "on" row turns off and gains the strike-through, an
        // "off" row turns on and loses it, and the current site follows the preference.
        QCOMPARE(Settings().hasPinnedIP(zurich), pin != "on");
        QCOMPARE(panel.widget.getCurrentServerSite().isPinned(), pin != "on");
        QCOMPARE(remoteIp.styleSheet().isEmpty(), pin != "on");

        // Forget removes the address and the row.
        QTest::mouseClick(&child<QPushButton>(panel.widget, "remoteIpForget"), Qt::LeftButton);
        // Forget clears the stored address, hides the row and drops the address from the current
        // site as well.
        QVERIFY(Settings().getPinnedIP(zurich).isNull());
        QVERIFY(!remoteIp.isVisible());
        QVERIFY(panel.widget.getCurrentServerSite().getPinnedIp().isNull());
    }

    // Catalogue and user text in the site area is never markup.
    void siteTextsArePlain()
    {
        Panel panel;
        const HalvorixServerSite site =
            SiteConnectionParameters::makeSite(QStringLiteral("CHE"), QStringLiteral("<b>Zurich</b>"));
        // The city name holds markup tags, which must reach the label as text.
        panel.setSites({site});
        panel.model.setChosenSite(site);
        // Broken into lines where the room for a name ends.
        QCOMPARE(child<QLabel>(panel.widget, "city").text().remove('\n'), QStringLiteral("<b>Zurich</b>"));
        for (const char *name : {"country", "city", "remoteIp", "dedicatedIp"})
            QCOMPARE(child<QLabel>(panel.widget, name).textFormat(), Qt::PlainText);
    }

    void dedicatedIp()
    {
        Panel panel;
        panel.widget.show();
        // The fourth argument is a dedicated address; the site need not be in any catalogue for
        // the panel to show it.
        panel.model.setChosenSite(SiteConnectionParameters::makeSite(QStringLiteral("CHE"), QStringLiteral("office"),
                                                                     false, QHostAddress(QStringLiteral("192.0.2.1"))));
        QVERIFY(child<QLabel>(panel.widget, "dedicatedIp").isVisible());
        QCOMPARE(child<QLabel>(panel.widget, "dedicatedIp").text(), QStringLiteral("192.0.2.1"));
        // Zurich from the catalogue has no dedicated address, so both the address and its caption
        // hide.
        panel.model.setChosenSite(sites({"CHE-Zurich"}).first());
        QVERIFY(!child<QLabel>(panel.widget, "dedicatedIp").isVisible());
        QVERIFY(!child<QLabel>(panel.widget, "dedicatedIpLabel").isVisible());
    }

    void oneHeightForEverySite_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<bool>("stealth");
        QTest::addColumn<QString>("pin");
        // An empty "dedicated" text gives a null QHostAddress, so that row's site has no dedicated
        // address.
        QTest::addColumn<QString>("dedicated");
        QTest::newRow("plain") << "USA" << false << ""
                               << "";
        QTest::newRow("stealth") << "USA" << true << ""
                                 << "";
        QTest::newRow("pinned address on") << "GBR" << false << "on"
                                           << "";
        QTest::newRow("pinned address off") << "GBR" << false << "off"
                                            << "";
        QTest::newRow("dedicated address") << "ZAF" << false << ""
                                           << "192.0.2.1";
        QTest::newRow("dedicated and pinned addresses") << "ZAF" << false << "off"
                                                        << "192.0.2.1";
    }

    // The map above the panel keeps its room: whatever rows a site shows
    // (stealth, a pinned or a dedicated address), the panel asks for the
    // height it asks for on a plain site, and has it again after.
    void oneHeightForEverySite()
    {
        QFETCH(QString, country);
        QFETCH(bool, stealth);
        QFETCH(QString, pin);
        QFETCH(QString, dedicated);
        const HalvorixServerSite plain =
            SiteConnectionParameters::makeSite(QStringLiteral("CHE"), QStringLiteral("Zurich"));
        const HalvorixServerSite site =
            SiteConnectionParameters::makeSite(country, QStringLiteral("City"), stealth, QHostAddress(dedicated));
        Settings settings;
        // The pin is forgotten first so each row starts without one, then stored only when "pin"
        // asks for it.
        settings.forgetPinnedIP(site.getId());
        if (!pin.isEmpty()) {
            settings.setPinnedIP(site.getId(), QHostAddress(QStringLiteral("198.51.100.7")));
            settings.setHasPinnedIP(site.getId(), pin == "on");
        }
        Panel panel;
        panel.widget.show();
        // Both the minimum and the preferred height are compared, since a layout may keep one of
        // them fixed and let the other grow.
        const auto heights = [&panel] {
            return QPair<int, int>(panel.widget.minimumSizeHint().height(), panel.widget.sizeHint().height());
        };
        panel.model.setChosenSite(plain);
        const QPair<int, int> plainHeights = heights();
        panel.model.setChosenSite(site);
        // These confirm the extra rows really show before the heights are compared, so equal
        // heights cannot come from rows that never appeared.
        QVERIFY(child<QLabel>(panel.widget, "remoteIp").isVisible() == !pin.isEmpty());
        QVERIFY(child<QLabel>(panel.widget, "dedicatedIp").isVisible() == !dedicated.isEmpty());
        QCOMPARE(heights(), plainHeights);
        panel.model.setChosenSite(plain);
        QCOMPARE(heights(), plainHeights);
    }

    void settingsLink_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("saves");
        // Save must pass exactly one settingsSaved on; Cancel on a dialog nobody touched must pass
        // none.
        QTest::newRow("Save") << int(QDialogButtonBox::Save) << 1;
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << 0;
    }

    // The link runs the preferences and passes a save on, once; a Cancel of
    // an untouched dialog passes nothing.
    void settingsLink()
    {
        QFETCH(int, button);
        QFETCH(int, saves);
        QSharedPointer<AnsweringMessageBoxFactory> factory(new AnsweringMessageBoxFactory);
        // The factory answers each dialog with the next queued button press instead of waiting for
        // a user, and records what it showed.
        MessageBoxFactory::setInstance(factory);
        RecordingOsAbstraction os;
        RecordingVpnBackend backend;
        FakeBackendStateTracker tracker;
        Panel panel;
        // The operating-system, backend and state-tracker objects the preferences dialog works
        // with are given to the panel before the link is used.
        panel.widget.setOsAbstraction(&os);
        panel.widget.setVpnBackend(&backend);
        panel.widget.setBackendStateTracker(&tracker);
        panel.setSites(sites({"JPN-Tokyo"}));
        QCOMPARE(panel.currentId(), QStringLiteral("JPN-Tokyo"));
        QSignalSpy saved(&panel.widget, &OrvalVPNConnectWidget::settingsSaved);
        factory->answers << AnsweringMessageBoxFactory::pressInButtonBox(QDialogButtonBox::StandardButton(button));

        // Emits the label's link signal directly, the same signal a click on the link text sends.
        emit child<QLabel>(panel.widget, "settings").linkActivated(QStringLiteral("settings"));
        QCOMPARE(factory->shown.size(), 1);
        QCOMPARE(factory->shown.first().className, QStringLiteral("SettingsDialog"));
        // The factory is removed before the last comparison, so a failing comparison, which
        // returns at once, cannot leave it installed for the later tests.
        MessageBoxFactory::setInstance({});
        QCOMPARE(saved.size(), saves);
    }

    void areaClick_data()
    {
        QTest::addColumn<bool>("inside");
        QTest::newRow("release on the site") << true;
        QTest::newRow("release beside it") << false;
    }

    void areaClick()
    {
        QFETCH(bool, inside);
        ServerSiteModel model;
        model.reload();
        QWidget parent;
        int parentPresses = 0;
        // Counts the mouse presses that reach the parent widget; returning false lets each event
        // go on as usual.
        struct Watcher : QObject
        {
            int &presses;
            explicit Watcher(int &presses)
                : presses(presses)
            {
            }
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::MouseButtonPress)
                    ++presses;
                return false;
            }
        } watcher(parentPresses);
        parent.installEventFilter(&watcher);
        auto *panel = new OrvalVPNConnectWidget(&parent);
        panel->followServerSites(model);
        // Both are made 900 by 200 so that the point beside the site area still lies inside the
        // panel.
        parent.resize(900, 200);
        panel->resize(900, 200);
        parent.show();
        // The window must be exposed and laid out before positions are read, or the points would
        // not match what is drawn.
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        QSignalSpy select(panel, &OrvalVPNConnectWidget::selectServerSite);
        const QWidget &area = child<QWidget>(*panel, "serverWidget");
        // Inside means 2 pixels into the city label, in panel coordinates; beside means 30 pixels
        // right of and 5 below the site area's geometry.
        const QPoint point = inside ? child<QLabel>(*panel, "city").mapTo(panel, QPoint(2, 2))
                                    : QPoint(area.geometry().right() + 30, area.geometry().bottom() + 5);
        QTest::mousePress(panel, Qt::LeftButton, {}, point);
        QTest::mouseRelease(panel, Qt::LeftButton, {}, point);
        // A press and a release on the site area give exactly one selectServerSite, carrying the
        // current site; beside it they give none.
        QCOMPARE(select.size(), inside ? 1 : 0);
        if (inside)
            QCOMPARE(select.first().first().value<HalvorixServerSite>().getId(), panel->getCurrentServerSite().getId());
        // The parent sees no press in either case, so the panel takes every press it receives,
        // inside the area or not.
        QCOMPARE(parentPresses, 0);
    }

    void siteButton()
    {
        Panel panel;
        panel.setSites(sites({"JPN-Tokyo"}));
        QSignalSpy select(&panel.widget, &OrvalVPNConnectWidget::selectServerSite);
        // The tool button asks for a site choice too, carrying the current site, which for a
        // catalogue of Tokyo alone is Tokyo.
        QTest::mouseClick(&child<QToolButton>(panel.widget, "selectServerSite"), Qt::LeftButton);
        QCOMPARE(select.size(), 1);
        QCOMPARE(select.first().first().value<HalvorixServerSite>().getId(), QStringLiteral("JPN-Tokyo"));
    }
};

QTEST_MAIN(TestConnectWidget)
#include "tst_connectwidget.moc"
