#pragma once

#include "catalogue/HalvorixServerSite.h"

#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QSharedPointer>

#include <memory>

class QAction;
class QMenu;
class ServerSiteModel;
class TrayNotifications;
class TunTapDriver;
class UserStatistics;
class VpnBackend;

// The tray's "Server" menu and the starts made from the tray: the model's
// sites by country (a country of one site is an entry of its own, one of
// several a submenu of their cities), rebuilt after each reading of the
// model; a site picked, or the default site, is started with the default
// transport and becomes the model's chosen site.
class TrayServerMenu : public QObject
{
    Q_OBJECT

public:
    // All of them outlive the menu.
    TrayServerMenu(VpnBackend &backend, TunTapDriver &tunTapDriver, UserStatistics &statistics,
                   ServerSiteModel &serverSites, TrayNotifications &notifications, QObject *parent = nullptr);
    ~TrayServerMenu() override;

    // True when site a goes before site b in the menu.
    static bool cmpServerSites(const HalvorixServerSite &a, const HalvorixServerSite &b);

    QMenu &menu() const { return *m_menu; }
    // The entries of the menu; the model's sites after each of its readings.
    void setServerSites(QList<HalvorixServerSite> serverSites);

public slots:
    void connectToDefault();
    // Starts the model's last site of that identifier and makes it the chosen one.
    void startVPN(const QString &serverSiteId);

private:
    void onChangeServer(QAction *action);

    VpnBackend &m_backend;
    TunTapDriver &m_tunTapDriver;
    UserStatistics &m_statistics;
    ServerSiteModel &m_serverSites;
    TrayNotifications &m_notifications;
    // A menu is a widget and cannot have this object as its Qt parent: it is
    // owned here alone.
    std::unique_ptr<QMenu> m_menu;
    QMultiHash<QString, QSharedPointer<QAction>> m_serverActions;
    QList<QSharedPointer<QMenu>> m_serverSubMenus;
};
