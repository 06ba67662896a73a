// The running connection's model: which connection its readers see after
// each message, the latest state, and the own location.
#include "../gui/MapTestSites.h"

#include "catalogue/ConnectionSessionModel.h"
#include "core/VpnConnectionState.h"
#include "core/VpnStartupProgress.h"

#include <QSignalSpy>
#include <QTest>

namespace {

HalvorixServerSite siteNamed(const QString &city)
{
    return MapTestSites::site(QStringLiteral("XXX"), city, 10, 20);
}

// "-" names no parameters.
QSharedPointer<ConnectionParameters> to(const QString &city)
{
    return city == QLatin1String("-") ? QSharedPointer<ConnectionParameters>()
                                      : MapTestSites::connectionTo(siteNamed(city));
}

// The messages of a row: those naming one city name one connection, as the
// messages of one connection share its parameters.
class Messages
{
public:
    // One message: "start CITY", "progress CITY" (a later stage of a start),
    // "state CITY" (a change of the engine's state) or "failure CITY" (a
    // failure told alone).
    void deliver(ConnectionSessionModel &session, const QString &step);

private:
    QHash<QString, QSharedPointer<ConnectionParameters>> m_connections;
};

void Messages::deliver(ConnectionSessionModel &session, const QString &step)
{
    const QString kind = step.section(' ', 0, 0);
    const QString city = step.section(' ', 1);
    if (!m_connections.contains(city))
        m_connections.insert(city, to(city));
    const QSharedPointer<ConnectionParameters> parameters = m_connections.value(city);
    if (kind == QLatin1String("start") || kind == QLatin1String("progress")) {
        session.onVpnStartupProgress(VpnStartupProgress(parameters, VpnStartupProgress::INIT_CONNECTION,
                                                        kind == QLatin1String("start") ? VpnStartupProgress::INITIAL
                                                                                       : VpnStartupProgress::RUNNING));
        return;
    }
    VpnConnectionState state(parameters);
    if (kind == QLatin1String("state"))
        state.updateState(QStringLiteral("CONNECTED"), QString(), QStringLiteral("10.8.0.6"), QString());
    else if (kind == QLatin1String("failure"))
        state.updateFailure(ConnectionFailure(QStringLiteral("refused"), QStringLiteral("UDP 1194")));
    else
        qFatal("Unknown step in the test table: %s", qPrintable(step));
    session.onUpdateState(state);
}

} // namespace

class TestConnectionSessionModel : public QObject
{
    Q_OBJECT

private slots:
    void connectionAfterMessages_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("city");
        QTest::newRow("nothing heard") << QStringList() << "";
        // The loading page shows the site before the engine reports a state.
        QTest::newRow("a start names its site") << QStringList {"start Oslo"} << "Oslo";
        QTest::newRow("a new start after a connection")
            << QStringList {"start Oslo", "state Oslo", "start Lima"} << "Lima";
        QTest::newRow("later stages keep it") << QStringList {"start Oslo", "progress Lima"} << "Oslo";
        // A tray or window attached while connected hears the state alone.
        QTest::newRow("a state names its site") << QStringList {"state Oslo"} << "Oslo";
        QTest::newRow("a failure told alone keeps it") << QStringList {"start Oslo", "failure Lima"} << "Oslo";
        QTest::newRow("a start without parameters keeps it") << QStringList {"state Oslo", "start -"} << "Oslo";
    }

    void connectionAfterMessages()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, city);
        ConnectionSessionModel session;
        Messages messages;
        for (const QString &step : steps)
            messages.deliver(session, step);
        QCOMPARE(session.site().getCity(), city);
        QCOMPARE(session.parameters().isNull(), city.isEmpty());
        if (session.parameters())
            QCOMPARE(session.parameters()->getServerSite().getCity(), city);
    }

    // The map's public IP comes from the latest state, of whatever kind.
    void stateIsTheLatestOfAnyKind()
    {
        ConnectionSessionModel session;
        QCOMPARE(session.state().getPublicIpDetectionState(), VpnConnectionState::NOTHING_DETECTED);
        VpnConnectionState state(to("Oslo"));
        state.updatedDetectedPublicIp(VpnConnectionState::FOUND, QHostAddress(QStringLiteral("203.0.113.7")), 1);
        session.onUpdateState(state);
        QCOMPARE(session.state().getDetectedPublicIpAddress(), QHostAddress(QStringLiteral("203.0.113.7")));
        Messages().deliver(session, "start Lima");
        QCOMPARE(session.state().getDetectedPublicIpAddress(), QHostAddress(QStringLiteral("203.0.113.7")));
        state.updatedDetectedPublicIp(VpnConnectionState::QUERYING, QHostAddress(), 2);
        session.onUpdateState(state);
        QCOMPARE(session.state().getPublicIpDetectionState(), VpnConnectionState::QUERYING);
    }

    // What the readers hear, and what the session holds as they hear it.
    void changesAnnounced_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("a start") << QStringList {"start Oslo"} << QStringList {"parameters Oslo"};
        QTest::newRow("later stages tell nothing")
            << QStringList {"start Oslo", "progress Oslo", "progress Lima"} << QStringList {"parameters Oslo"};
        QTest::newRow("a start again with the same parameters")
            << QStringList {"start Oslo", "start Oslo"} << QStringList {"parameters Oslo", "parameters Oslo"};
        QTest::newRow("a start without parameters tells nothing") << QStringList {"start -"} << QStringList {};
        QTest::newRow("the states of the started connection")
            << QStringList {"start Oslo", "state Oslo", "failure Oslo"}
            << QStringList {"parameters Oslo", "state CONNECTED Oslo", "state n/a Oslo"};
        // A reader attached while connected: the parameters come before their state.
        QTest::newRow("a state names its connection")
            << QStringList {"state Oslo"} << QStringList {"parameters Oslo", "state CONNECTED Oslo"};
        QTest::newRow("a state names another connection")
            << QStringList {"start Oslo", "state Lima"}
            << QStringList {"parameters Oslo", "parameters Lima", "state CONNECTED Lima"};
        QTest::newRow("a failure told alone keeps the parameters")
            << QStringList {"start Oslo", "failure Lima"} << QStringList {"parameters Oslo", "state n/a Oslo"};
    }

    void changesAnnounced()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, heard);
        ConnectionSessionModel session;
        QStringList told;
        connect(&session, &ConnectionSessionModel::parametersChanged, this, [&] {
            told << "parameters " + session.parameters()->getServerSite().getCity();
            QCOMPARE(session.site().getCity(), session.parameters()->getServerSite().getCity());
        });
        connect(&session, &ConnectionSessionModel::stateChanged, this,
                [&] { told << "state " + session.state().getState() + ' ' + session.site().getCity(); });
        Messages messages;
        for (const QString &step : steps)
            messages.deliver(session, step);
        QCOMPARE(told, heard);
    }

    void ownLocation_data()
    {
        QTest::addColumn<GeoLocation>("location");
        QTest::addColumn<bool>("set");
        QTest::newRow("Vienna") << GeoLocation(48.21, 16.37, QStringLiteral("AT")) << true;
        QTest::newRow("nothing") << GeoLocation() << false;
        QTest::newRow("on the equator") << GeoLocation(0.0, 16.37) << false;
        QTest::newRow("on the prime meridian") << GeoLocation(51.48, 0.0) << false;
    }

    void ownLocation()
    {
        QFETCH(GeoLocation, location);
        QFETCH(bool, set);
        const ConnectionSessionModel stored(location);
        QCOMPARE(stored.hasOwnLocation(), set);
        QCOMPARE(stored.ownLocation().getLatitude(), location.getLatitude());

        ConnectionSessionModel found;
        QSignalSpy changed(&found, &ConnectionSessionModel::ownLocationChanged);
        found.setOwnLocation(location);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(found.hasOwnLocation(), set);
        QCOMPARE(found.ownLocation().getLongitude(), location.getLongitude());
        QCOMPARE(found.ownLocation().getCountryCode(), location.getCountryCode());
    }
};

QTEST_GUILESS_MAIN(TestConnectionSessionModel)
#include "tst_connectionsessionmodel.moc"
