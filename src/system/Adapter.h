#pragma once

#include <QString>
#include <QStringList>

class QSettings;
class StelvaneRunner;

// One network service and the name servers it had when it was listed; an
// empty list means it takes them from DHCP.
class Adapter
{
public:
    Adapter(const QString &service, const QStringList &nameServers);

    QString getName() const { return m_name; }
    QStringList getNameServers() const { return m_nameServers; }

    // Stores the current list in the stage group that `settings` stands in.
    void saveNameServers(QSettings &settings) const;
    void setNameServers(StelvaneRunner &runner, const QStringList &servers) const;
    // The helper run that gives the service these name servers; none when it has them.
    QStringList nameServersRun(const QStringList &servers) const;
    void removeNameServers(StelvaneRunner &runner) const;
    // Puts back what the stage group that `settings` stands in holds for this service.
    void restoreNameServers(StelvaneRunner &runner, const QSettings &settings) const;

private:
    QString savedKey() const;

    QString m_name;
    QStringList m_nameServers;
};
