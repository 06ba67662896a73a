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

// One message of a row: "start CITY", "progress CITY" (a later stage of a
// start), "state CITY" (a change of the engine's state) or "failure CITY"
// (a failure told alone).
void deliver(ConnectionSessionModel &session, const QString &step)
{
    const QString kind = step.section(' ', 0, 0);
    const QSharedPointer<ConnectionParameters> parameters = to(step.section(' ', 1));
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
        for (const QString &step : steps)
            deliver(session, step);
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
        deliver(session, "start Lima");
        QCOMPARE(session.state().getDetectedPublicIpAddress(), QHostAddress(QStringLiteral("203.0.113.7")));
        state.updatedDetectedPublicIp(VpnConnectionState::QUERYING, QHostAddress(), 2);
        session.onUpdateState(state);
        QCOMPARE(session.state().getPublicIpDetectionState(), VpnConnectionState::QUERYING);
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
