#pragma once

#include "catalogue/HalvorixServerSite.h"

#include <QCoreApplication>
#include <QString>

class ConnectionSessionModel;

// How the tray shows the session, worked out from the session alone: the
// icon, the tool tip (bounded as every tool tip of the tray is), and which of
// Connect, Disconnect and the "Server" menu it offers: a new start from the
// "Server" menu whenever nothing runs or an end holds the traffic, from
// Connect too once there is a default site or a run has ended. While an end holds the
// traffic it says so, why, and the way out; while the engine is not
// connected its state word has the line in words beside it.
class TrayLook
{
    Q_DECLARE_TR_FUNCTIONS(TrayLook)

public:
    static const QString DISCONNECTED_IMAGE;
    static const QString CONNECTING_IMAGE;
    static const QString CONNECTED_IMAGE;
    static const QString HELD_IMAGE;

    // Before any run: the disconnected icon and the product's name.
    static TrayLook of(const ConnectionSessionModel &session);
    // The product's name, as the tray tells it.
    static QString displayName();
    // The site's city in one line of a tool tip or a notification.
    static QString shownCity(const HalvorixServerSite &site);

    QString image() const { return m_image; }
    QString toolTip() const { return m_toolTip; }
    bool offersStart() const { return m_offersStart; }
    bool offersConnect() const { return m_offersConnect; }
    bool offersDisconnect() const { return m_offersDisconnect; }

    bool operator==(const TrayLook &other) const;
    bool operator!=(const TrayLook &other) const { return !(*this == other); }

private:
    TrayLook(const QString &image, const QString &toolTip, bool offersStart, bool offersConnect, bool offersDisconnect);
    static QString runningToolTip(const ConnectionSessionModel &session);

    QString m_image;
    QString m_toolTip;
    bool m_offersStart;
    bool m_offersConnect;
    bool m_offersDisconnect;
};
