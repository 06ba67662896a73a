/*
 * Asks for credentials when the engine wants them. configure fills the fields from Settings. Login
 * is enabled only when both fields are filled and CredentialsCheck gives no refusal. A click
 * repeats those checks, stores or forgets the pair as the remember box says, and then emits login.
 */
#include "gui/OrvalVPNLoginWidget.h"

#include "core/CredentialsCheck.h"
#include "gui/ExternalLink.h"
#include "gui/settings/InputRefusal.h"
#include "ui_OrvalVPNLoginWidget.h"

OrvalVPNLoginWidget::OrvalVPNLoginWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::OrvalVPNLoginWidget)
{
    m_ui->setupUi(this);
    // Kept before authFailed can overwrite the label.
    m_wrongCredentialsText = m_ui->authFailed->text();
    ExternalLink::attach(*m_ui->signUpLabel);
    // Login needs both fields: an empty pair stored as "remembered" would
    // replace the credentials the user saved before.
    connect(m_ui->username, &QLineEdit::textChanged, this, &OrvalVPNLoginWidget::updateLoginEnabled);
    connect(m_ui->password, &QLineEdit::textChanged, this, &OrvalVPNLoginWidget::updateLoginEnabled);
    InputRefusal::reserveRoom(*m_ui->credentialsCheck);
    configure();
    // Needed when configure leaves both fields empty, since no textChanged then fires.
    updateLoginEnabled();
    m_ui->authFailed->hide();
    m_ui->login->setShortcut(Qt::Key_Return);
}

OrvalVPNLoginWidget::~OrvalVPNLoginWidget() = default;

void OrvalVPNLoginWidget::configure(const QString &typedUserName)
{
    const bool remembered = m_settings.remembersCredentials();
    // Remembered: both fields come from the preferences. Otherwise a non-empty user name stays, an
    // empty one takes typedUserName, and the password is always cleared.
    if (remembered)
        m_ui->username->setText(m_settings.getUsername());
    else if (m_ui->username->text().isEmpty())
        m_ui->username->setText(typedUserName);
    m_ui->password->setText(remembered ? m_settings.getPassword() : QString());
    m_ui->rememberCredentials->setChecked(remembered);
}

void OrvalVPNLoginWidget::startRun(const QString &typedUserName)
{
    if (!m_settings.remembersCredentials())
        m_ui->username->setText(typedUserName);
    configure();
}

void OrvalVPNLoginWidget::focusUsername()
{
    m_ui->username->setFocus(Qt::OtherFocusReason);
}

void OrvalVPNLoginWidget::authFailed(bool failed, const QString &serverText)
{
    // The text is set even when the banner hides, so the next show carries the right words.
    m_ui->authFailed->setText(serverText.isEmpty() ? m_wrongCredentialsText : serverText);
    m_ui->authFailed->setVisible(failed);
}

void OrvalVPNLoginWidget::on_login_clicked()
{
    const QString username = m_ui->username->text();
    const QString password = m_ui->password->text();
    // Nothing is stored or emitted for an incomplete or refused pair.
    if (username.isEmpty() || password.isEmpty() || !CredentialsCheck::refusal(username, password).isEmpty())
        return;
    if (m_ui->rememberCredentials->isChecked())
        m_settings.rememberCredentials(username, password);
    else
        m_settings.forgetCredentials();
    emit login(username, password);
}

void OrvalVPNLoginWidget::on_abort_clicked()
{
    emit abort();
}

void OrvalVPNLoginWidget::updateLoginEnabled()
{
    // A pair the engine cannot take would be lost on its way: refused with the reason.
    const QString refusal = CredentialsCheck::refusal(m_ui->username->text(), m_ui->password->text());
    InputRefusal::show(*m_ui->credentialsCheck, refusal);
    m_ui->login->setEnabled(!m_ui->username->text().isEmpty() && !m_ui->password->text().isEmpty()
                            && refusal.isEmpty());
}
