/*
 * Fills a QTest data table with five OpenVpnConnectionParameters rows, each paired with the
 * stealth flag the pages are expected to show. Every row puts a London site at the same
 * coordinates, so the rows differ only in the site's stealth flag, the transport, the cipher and
 * the stunnel mode. Three rows take a stealth site over UDP, over stunnel and over the stealth
 * proxy. One row takes a plain site with the scrambled cipher. Only the last row, a plain site
 * over a plain cipher, expects false.
 */
#pragma once

#include "MapTestSites.h"

#include "backend/OpenVpnConnectionParameters.h"
#include "catalogue/BackendOpenVPNConfigCipher.h"
#include "openvpn/ConnectVia.h"

#include <QSharedPointer>
#include <QTest>

// The connections the pages tell as stealth ones ("Stealth Connection", the
// callout's "Stealth"), built as the connect panel builds them: a stealth
// site however it is reached, or a stealth cipher. Columns "parameters" and
// "stealth"; the site lies in London, on the map.
namespace StealthConnections {

inline void addRows()
{
    QTest::addColumn<QSharedPointer<ConnectionParameters>>("parameters");
    QTest::addColumn<bool>("stealth");
    // This is the same place as MapTestSites::london(), but the stealth flag is chosen per row.
    const auto london = [](bool stealth) {
        return MapTestSites::site(QStringLiteral("GBR"), QStringLiteral("London"), 51.5074, -0.1278, stealth);
    };
    const BackendOpenVPNConfigCipher plain(QStringLiteral("AES-256-GCM"), 1194, QStringLiteral("SHA256"), QString(),
                                           QString(), QString(), QString(), 0);
    // This differs from plain only in the second argument (443 instead of 1194) and the last one
    // (8443 instead of 0).
    const BackendOpenVPNConfigCipher overStunnel(QStringLiteral("AES-256-GCM"), 443, QStringLiteral("SHA256"),
                                                 QString(), QString(), QString(), QString(), 8443);
    // This differs from plain only in its sixth and seventh arguments, and it is the row's only
    // source of stealth on a non-stealth site.
    const BackendOpenVPNConfigCipher scrambled(QStringLiteral("AES-256-GCM"), 1194, QStringLiteral("SHA256"), QString(),
                                               QString(), QStringLiteral("xormask"), QStringLiteral("a"), 0);
    // Settings::NOOP and the two false flags are the same in every row, so they cannot account for
    // a difference between rows.
    const auto connection = [](const HalvorixServerSite &site, const ConnectVia &via,
                               const BackendOpenVPNConfigCipher &cipher, ConnectionParameters::STunnelMode stunnel) {
        return QSharedPointer<ConnectionParameters>(
            new OpenVpnConnectionParameters(site, via, cipher, stunnel, Settings::NOOP, false, false));
    };
    QTest::newRow("stealth site over plain UDP")
        << connection(london(true), ConnectVia::UDP(), plain, ConnectionParameters::NO_STUNNEL) << true;
    QTest::newRow("stealth site over stunnel")
        << connection(london(true), ConnectVia::TCP(), overStunnel, ConnectionParameters::WITH_STUNNEL) << true;
    // The cipher is plain and stunnel is off, so the expected true rests on the site's flag alone.
    QTest::newRow("stealth site over the stealth proxy")
        << connection(london(true), ConnectVia::TCP_WITH_STEALTH_PROXY(), plain, ConnectionParameters::NO_STUNNEL)
        << true;
    QTest::newRow("plain site with a stealth cipher")
        << connection(london(false), ConnectVia::UDP(), scrambled, ConnectionParameters::NO_STUNNEL) << true;
    // This is the control row: a non-stealth site, UDP, the plain cipher and no stunnel must not
    // read as stealth.
    QTest::newRow("plain site") << connection(london(false), ConnectVia::UDP(), plain, ConnectionParameters::NO_STUNNEL)
                                << false;
}

} // namespace StealthConnections
