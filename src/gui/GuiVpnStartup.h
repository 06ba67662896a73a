#pragma once

#include "prefs/Settings.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <functional>

class ConnectionParameters;
class QWidget;
class TunTapDriver;
class VpnBackend;
class VpnStartupResult;

// The one way every GUI path starts a connection, and the questions asked
// when a start stopped at its preliminary checks. Made on the stack for one
// operation; it owns none of the references it is given. The questions are
// boxes opened over their window, answered as signals: what follows an
// answer holds what it needs (the backend and the driver, which outlive the
// GUI, and the preferences read again), never this object.
class GuiVpnStartup : public QObject
{
    Q_OBJECT

public:
    GuiVpnStartup(VpnBackend &backend, Settings &settings, TunTapDriver &tunTapDriver);

    void startVPN(QSharedPointer<ConnectionParameters> params, QString user, QString password);

    // Whether a connection is under way after a start's result (it started,
    // or the questions were answered so that it was started again here).
    using UnderWay = std::function<void(bool underWay)>;
    // Told to `done` in `receiver`'s context once the last question is
    // answered; never when the receiver or the questions' window goes first.
    void onVpnStartupResult(QWidget *parent, QObject *receiver, const VpnStartupResult &result, const QString &user,
                            const QString &password, const UnderWay &done);

    // Go on anyway (Yes)?
    void warningRoutingTableManageProgrammExecution(QWidget *parent, QObject *receiver,
                                                    const std::function<void(bool)> &answered);
    // ENABLE or NOOP, or ASK when the user cancelled.
    void warningAskUserIKSEnableOnConnect(QWidget *parent, QObject *receiver,
                                          const std::function<void(Settings::IksSettings)> &answered);
    // True when the user chose Yes (the driver is reinstalled) or No.
    void reinstallTAPDriver(QWidget *parent, QObject *receiver, const std::function<void(bool)> &answered);

    static const QString ROUTING_TITLE;
    static const QString ROUTING_TEXT;
    static const QString ROUTING_INFORMATIVE_TEXT;
    static const QString IKS_TEXT;
    static const QString IKS_CHECK_BOX_TEXT;
    static const QString TUNTAP_TEXT;
    static const QString TUNTAP_CHECK_BOX_TEXT;
    static const QString TUNTAP_FIRST_INFORMATIVE_TEXT;
    static const QString TUNTAP_REPEATED_INFORMATIVE_TEXT;

private:
    VpnBackend &m_backend;
    Settings &m_settings;
    TunTapDriver &m_tunTapDriver;
    int m_tunTapDialogCount = 0;
};
