#include "system/MacOSXNameServers.h"

#include "system/AdapterList.h"
#include "system/HelperSession.h"
#include "system/ResolvConf.h"

MacOSXNameServers::MacOSXNameServers(HelperSession &session)
    : m_session(session)
{
}

void MacOSXNameServers::setNameServers(const QStringList &servers)
{
    if (servers.isEmpty())
        return;
    m_session.guarded([&] { adapters().setNameServers(servers); });
}

void MacOSXNameServers::removeNameServers()
{
    m_session.guarded([&] { adapters().removeNameServers(); });
}

void MacOSXNameServers::pushNameServers(const QString &stage, const QStringList &servers, int)
{
    if (m_session.isHolding())
        holdPush(stage, servers);
    else
        m_session.guarded([&] { adapters().pushNameServers(stage, servers); });
}

void MacOSXNameServers::holdPush(const QString &stage, const QStringList &servers)
{
    // The listing reads the name servers: only a held setting of them goes first.
    m_session.makeHeldBefore(TogetherPlan::Kind::NameServers);
    m_session.caught([&] {
        const AdapterList list = adapters();
        // Saved now: what the held settings change is on disk before them.
        const QList<Adapter> listed = list.saveNameServers(stage, !servers.isEmpty());
        if (servers.isEmpty())
            return;
        QList<HelperRun> runs;
        for (const Adapter &adapter : listed) {
            const HelperRun run = adapter.nameServersRun(servers);
            if (!run.isEmpty())
                runs << run;
        }
        // The first service's setting goes beside the other held changes;
        // the others follow one after the other, as a push makes them.
        if (!runs.isEmpty())
            m_session.hold({TogetherPlan::Kind::NameServers, {{{runs.takeFirst()}}}, runs});
    });
}

void MacOSXNameServers::restoreNameServers(const QString &stage)
{
    m_session.guarded([&] { adapters().restoreNameServers(stage); });
}

AdapterList MacOSXNameServers::adapters()
{
    return AdapterList(m_session.networkSetup(), m_session.runner(), m_store, m_services);
}

QList<QHostAddress> MacOSXNameServers::currentNameServers()
{
    return ResolvConf(QStringLiteral("/etc/resolv.conf")).getCurrentDNSAddresses();
}
