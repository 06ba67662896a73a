#pragma once

#include "prefs/Settings.h"

#include <QScopedPointer>
#include <QWidget>

namespace Ui {
class OrvalVPNLoginWidget;
}

// The page that asks for the account's user name and password when the
// engine wants credentials; it can remember them in the preferences.
class OrvalVPNLoginWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OrvalVPNLoginWidget(QWidget *parent = nullptr);
    ~OrvalVPNLoginWidget() override;

    // Reloads the fields and the remember box from the preferences. Without
    // remembered credentials the user name typed last stays (a refused
    // login is asked again): this page's own, else `typedUserName`, the one
    // the connection was started with.
    void configure(const QString &typedUserName = QString());
    // A new run: without remembered credentials its login starts from the
    // user name it was started with, which stays when the run's end empties
    // the connect page (a refused login whose run has ended).
    void startRun(const QString &typedUserName);
    void focusUsername();
    // Shows the "login failed" banner when the request repeats after a
    // refusal: the server's own words when it gave a reason, else the page's.
    void authFailed(bool failed, const QString &serverText = QString());

signals:
    void login(const QString &username, const QString &password);
    void abort();

private slots:
    void on_login_clicked();
    void on_abort_clicked();

private:
    void updateLoginEnabled();

    QScopedPointer<Ui::OrvalVPNLoginWidget> m_ui;
    Settings m_settings;
    // The banner's own text, for a refusal without the server's reason.
    QString m_wrongCredentialsText;
};
