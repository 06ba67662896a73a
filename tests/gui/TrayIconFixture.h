#pragma once

#include "AnsweringMessageBoxFactory.h"
#include "RecordingOsAbstraction.h"
#include "RecordingVpnBackend.h"

#include "backend/OpenConnectConnectionParameters.h"
#include "backend/VpnFrontendDispatcher.h"
#include "catalogue/ConnectionSessionModel.h"
#include "catalogue/OpenConnectConnectVia.h"
#include "catalogue/OpenVpnConfigurationModel.h"
#include "catalogue/ServerSiteModel.h"
#include "gui/TrayIcon.h"
#include "prefs/Settings.h"
#include "prefs/UserStatistics.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTest>

// A tray whose notifications are written down ("title | message") instead of
// shown. Offscreen there is no system tray, so the preference decides alone
// whether a notification is wanted.
class NotifyingTrayIcon : public TrayIcon
{
public:
    NotifyingTrayIcon(VpnBackend &backend, OsAbstraction &os, UserStatistics &statistics, ServerSiteModel &serverSites,
                      ConnectionSessionModel &session)
        : TrayIcon(backend, os.tunTapDriver(), statistics, serverSites, session)
    {
    }

    QStringList notifications;
    // The looks shown since the tray was made, one per update: "image | tool tip".
    QStringList looks;

    QSystemTrayIcon &icon() const { return *findChild<QSystemTrayIcon *>(); }
    QMenu &menu() const { return *icon().contextMenu(); }
    // The top-level menu entry of that text (the "Server" submenu's entry included).
    QAction *entry(const QString &text) const
    {
        for (QAction *action : menu().actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

protected:
    void show(const TrayLook &look) override
    {
        looks.append(look.image().section('/', -1) + " | " + look.toolTip());
        TrayIcon::show(look);
    }

    bool notificationsWanted() const override
    {
        const Settings settings;
        return settings.isTrayIconSetInPreference() && settings.isDisplayNotificationsSetInPreference();
    }

    void showTrayMessage(const QString &title, const QString &msg, QSystemTrayIcon::MessageIcon icon,
                         int msecs) override
    {
        notifications.append(title + " | " + msg);
        icons.append(icon);
        durations.append(msecs);
    }

    void withdrawTrayMessage() override { ++withdrawals; }

public:
    QList<QSystemTrayIcon::MessageIcon> icons;
    QList<int> durations;
    int withdrawals = 0;
};

// Everything a tray needs, with a backend that answers through `frontends`:
// the session, then the tray, as the run mode's dispatcher holds them; its
// menu lists the installed catalogue as the run mode's model read it.
struct TrayWorld
{
    RecordingVpnBackend backend;
    RecordingOsAbstraction os;
    UserStatistics statistics;
    ServerSiteModel sites;
    ConnectionSessionModel session;
    NotifyingTrayIcon tray {backend, os, statistics, sites, session};
    VpnFrontendDispatcher frontends;

    TrayWorld()
    {
        // As the run's lifecycle tells it of a tray a system tray shows.
        session.setWayOut(ConnectionPhase::WayOut::AnswerDisconnectOrConnect);
        const auto borrowed = [](VpnFrontend *frontend) {
            return QSharedPointer<VpnFrontend>(frontend, [](VpnFrontend *) {});
        };
        frontends.add(borrowed(&session));
        frontends.add(borrowed(&tray));
        backend.frontend = &frontends;
        sites.reload();
    }
};

inline QSharedPointer<ConnectionParameters> parametersFor(const HalvorixServerSite &site)
{
    return QSharedPointer<OpenConnectConnectionParameters>::create(site, OpenConnectConnectVia::UDP(), Settings::NOOP,
                                                                   false, false);
}

inline QImage lookOf(const QIcon &icon)
{
    return icon.pixmap(22).toImage().convertToFormat(QImage::Format_ARGB32);
}

inline QImage lookOf(const QString &image)
{
    return lookOf(QIcon(image));
}

// The look's resource name, by pixels.
inline QString look(const NotifyingTrayIcon &tray)
{
    const QImage shown = lookOf(tray.icon().icon());
    for (const QString &image :
         {TrayLook::DISCONNECTED_IMAGE, TrayLook::CONNECTING_IMAGE, TrayLook::CONNECTED_IMAGE, TrayLook::HELD_IMAGE}) {
        if (lookOf(image) == shown)
            return image.section('/', -1);
    }
    return QStringLiteral("unknown");
}

// "C" "D" "S" for the enabled Connect, Disconnect and Server entries, "-" for a disabled one.
inline QString enabledEntries(const NotifyingTrayIcon &tray)
{
    QString result;
    for (const auto &entry :
         {qMakePair(QString("Connect"), 'C'), qMakePair(QString("Disconnect"), 'D'), qMakePair(QString("Server"), 'S')})
        result += tray.entry(entry.first)->isEnabled() ? QChar(entry.second) : QChar('-');
    return result;
}

inline QStringList menuTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts.append(action->text());
    return texts;
}

// Moves down the open popup menu to the entry of that text, then presses the key on it.
inline bool chooseInActivePopup(const QString &text, Qt::Key key)
{
    auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!popup)
        return false;
    for (int step = 0; step <= popup->actions().size(); ++step) {
        if (popup->activeAction() && popup->activeAction()->text() == text) {
            QTest::keyClick(popup, key);
            return true;
        }
        QTest::keyClick(popup, Qt::Key_Down);
    }
    qWarning().noquote() << "No entry" << text << "in" << menuTexts(*popup);
    return false;
}

// The message boxes shown without a parent, as the tray shows a held end's notice.
inline QList<QMessageBox *> parentlessBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && !box->parentWidget())
            boxes << box;
    }
    return boxes;
}

// What a backend tells of an end that holds the traffic: the held phase,
// then its notice.
struct HeldEnd
{
    const ErrorMessage notice {
        QSharedPointer<ConnectionParameters>(), true,
        QStringLiteral("Disconnected: the VPN engine stopped unexpectedly."),
        QStringLiteral("No traffic leaves outside the VPN until you answer the notice, disconnect or connect again.")};

    ConnectionPhase phase() const
    {
        return ConnectionPhase(ConnectionPhase::Stage::Held, ConnectionPhase::Reason::Unasked, ConnectionFailure(),
                               true, notice.getId());
    }
    void tell(VpnFrontend &frontend) const
    {
        frontend.onConnectionPhase(phase());
        frontend.onReceiveFatalErrorMessage(notice);
    }
};

// The visible top-level widget of that class ("QSystemTrayIconSys", "QBalloonTip"), or null.
inline QWidget *visibleTopLevel(const char *className)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits(className) && widget->isVisible())
            return widget;
    }
    return nullptr;
}
