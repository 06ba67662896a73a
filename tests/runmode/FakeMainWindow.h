#pragma once

#include "catalogue/ConnectionSessionModel.h"
#include "core/NullVpnFrontend.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QStringList>

// A main window as the run mode sees it: its three signals, emitted the way
// the real window emits them. Closing with close-to-tray off and Quit detach
// the window first, then ask to exit; closing to the tray and minimising to
// it only detach. It writes down the show, toggle, settings-saved and
// quitting calls it hears, and the fatal notices it presents ("notice
// TEXT"): a held end's from the session it follows, when it is made and as
// the notice comes, as the real window does.
class FakeMainWindow : public QMainWindow, public NullVpnFrontend
{
    Q_OBJECT

public:
    bool closeToTray = false;
    QStringList heard;

    // File > Quit.
    void emitExitApplication()
    {
        emit detachFrontend(this);
        emit exitApplication(this);
    }
    void minimiseToTray() { emit detachFrontend(this); }
    // Its preferences dialog was saved.
    void saveSettings() { emit settingsSaved(); }

    void followSession(const ConnectionSessionModel &session)
    {
        m_session = &session;
        connect(&session, &ConnectionSessionModel::heldNoticeCame, this, &FakeMainWindow::presentHeldNotice);
        presentHeldNotice();
    }

    void vpnTerminated(VpnTerminationReport) override { heard << "terminated"; }
    void onReceiveFatalErrorMessage(const ErrorMessage &message) override
    {
        if (!m_session || !m_session->isHeldNotice(message.getId()))
            heard << "notice " + message.getMessage();
    }
    void showFrontend() override { heard << "show"; }
    void hideFrontend() override { heard << "hide"; }
    void toggleVisibility() override { heard << "toggle"; }

public slots:
    void onSettingsSaved() { heard << "settings saved"; }
    void onQuitting() { heard << "quitting"; }

signals:
    void exitApplication(QWidget *window);
    void detachFrontend(VpnFrontend *window);
    void settingsSaved();

private:
    void presentHeldNotice()
    {
        if (const std::optional<ErrorMessage> notice = m_session->heldNotice())
            heard << "notice " + notice->getMessage();
    }

    const ConnectionSessionModel *m_session = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        emit detachFrontend(this);
        if (!closeToTray)
            emit exitApplication(this);
    }
};
