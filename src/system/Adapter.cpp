/*
 * Holds one network service's name and the name servers it had when it was listed, and issues the
 * helper runs that change them. Saving writes that list under "<service>/staticNameServers" in
 * whatever group the caller's QSettings is in, and restoring reads the same key back. Setting and
 * restoring both compare against the listed servers first and run nothing when the lists are
 * equal. Removal always asks the runner to switch the service to DHCP.
 */
#include "system/Adapter.h"

#include "system/StelvaneCommandLines.h"
#include "system/StelvaneRunner.h"
#include "system/SystemLogging.h"

#include <QDebug>
#include <QSettings>

Adapter::Adapter(const QString &service, const QStringList &nameServers)
    : m_name(service)
    , m_nameServers(nameServers)
{
}

QString Adapter::savedKey() const
{
    // For example, service "Wi-Fi" gives "Wi-Fi/staticNameServers", relative to the caller's
    // current group.
    return m_name + QStringLiteral("/staticNameServers");
}

void Adapter::saveNameServers(QSettings &settings) const
{
    // An empty list is saved as well, recording that the service used DHCP, so a restore can
    // switch it back to DHCP.
    settings.setValue(savedKey(), m_nameServers);
}

void Adapter::setNameServers(StelvaneRunner &runner, const QStringList &servers) const
{
    const QStringList run = nameServersRun(servers);
    // An empty run means the service already has these servers, so nothing is executed.
    if (!run.isEmpty())
        runner.execute(run, false);
}

QStringList Adapter::nameServersRun(const QStringList &servers) const
{
    qCDebug(lcSystem) << "set name servers of" << m_name << ": current DNS list" << m_nameServers << ", new DNS list "
                      << servers;
    // The comparison is of whole lists, so order counts: the same two servers in reverse order
    // still produce a run.
    if (servers == m_nameServers) {
        qCDebug(lcSystem) << "set name servers of" << m_name << ": config is up to date.";
        return QStringList();
    }
    return StelvaneCommandLines::setNameServers(m_name, servers);
}

void Adapter::removeNameServers(StelvaneRunner &runner) const
{
    qCDebug(lcSystem) << "restore name servers of" << m_name << ": switching to DHCP";
    runner.removeNameServers(m_name);
}

void Adapter::restoreNameServers(StelvaneRunner &runner, const QSettings &settings) const
{
    // A missing key leaves the service untouched; this differs from a saved empty list, which
    // means switching to DHCP.
    if (!settings.contains(savedKey())) {
        qCDebug(lcSystem) << "restore name servers of" << m_name << ": no saved name servers found.";
        return;
    }
    const QStringList saved = settings.value(savedKey()).toStringList();
    qCDebug(lcSystem) << "restore name servers of" << m_name << ": current DNS list" << m_nameServers
                      << ", restore DNS list " << saved;
    if (saved == m_nameServers) {
        qCDebug(lcSystem) << "restore name servers of" << m_name << ": config is up to date.";
    } else {
        qCDebug(lcSystem) << "restore name servers of" << m_name
                          << (saved.isEmpty() ? ": switching to DHCP" : ": switching to static DNS");
        // An empty saved list yields the command line that switches the service to DHCP, as the
        // log above says.
        runner.execute(StelvaneCommandLines::setNameServers(m_name, saved), false);
    }
}
