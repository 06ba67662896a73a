#pragma once

#include "system/NetworkSetupFailed.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Read-only queries of networksetup: the network services and their name servers.
class NetworkSetup
{
public:
    // The system's networksetup.
    NetworkSetup();
    explicit NetworkSetup(const QString &program);
    virtual ~NetworkSetup();

    struct Outcome
    {
        // Standard output when wanted, else empty.
        QByteArray output;
        std::optional<NetworkSetupFailed> failure;
    };

    // One run per argument list, all at the same time; the outcomes in the lists' order.
    QList<Outcome> executeTogether(const QList<QStringList> &argumentLists, bool wantOutput);
    // Standard output when wanted, else empty. Throws NetworkSetupFailed.
    QByteArray execute(const QStringList &arguments, bool wantOutput);

    QStringList listAllNetworkServices();
    QStringList getDnsServers(const QString &service);
    // The name servers of each service, asked all at once (the answers are
    // independent of each other); none for a service whose query failed.
    QList<std::optional<QStringList>> getDnsServersOfEach(const QStringList &services);

    struct ServiceNameServers
    {
        QString service;
        // None when its query failed.
        std::optional<QStringList> nameServers;
    };
    // Every service, in the listing's order, with its name servers. The
    // services `expected` names are asked for beside the listing, in its
    // wave; a listed service that it does not name, after the listing. The
    // answers are as fresh as the listing's either way. Throws
    // NetworkSetupFailed when the services cannot be listed.
    QList<ServiceNameServers> listServicesWithDnsServers(const QStringList &expected);

    static QStringList byteArrayAsList(const QByteArray &bytes);
    static QStringList servicesFromOutput(const QByteArray &output);
    static QStringList dnsServersFromOutput(const QByteArray &output);

private:
    QString m_program;
};
