/*
 * Drives the start-up page from the backend's progress reports. updateProgress maps each report's
 * state onto the stage list, the banner timer and the Continue button: an INITIAL report re-arms
 * the banner and resets the page through configure, each RUNNING report appends a line that
 * becomes m_lastMessage, and WAITING, SUCCESS, FAILED and SKIPPED only restyle that newest line.
 * Every text comes from stageText, which looks up the report's key joined with a suffix. The
 * single-shot timer shows the banner WARNING_DELAY_MS after a stage starts, unless a later stage
 * or dropTimeoutWarning stops it first.
 */
#include "gui/OrvalVPNLoadingWidget.h"

#include "catalogue/ConnectionParameters.h"
#include "core/VpnStartupProgress.h"
#include "gui/ConnectionSummary.h"
#include "gui/OrvalVPNProgressMessageGUI.h"
#include "ui_OrvalVPNLoadingWidget.h"

#include <QCoreApplication>

OrvalVPNLoadingWidget::OrvalVPNLoadingWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::OrvalVPNLoadingWidget)
    , m_warningTimer(this)
{
    m_ui->setupUi(this);
    m_warningTimer.setObjectName(QStringLiteral("warningTimer"));
    // One timeout per arming: the banner shows once and is not re-shown until a new stage starts
    // the timer again.
    m_warningTimer.setSingleShot(true);
    // By signature text on purpose, to the slot of the widget's fixed meta-object interface.
    connect(&m_warningTimer, SIGNAL(timeout()), this, SLOT(displayTimeoutWarning()));
    m_ui->timeoutWarning->hide();
    m_ui->skip->hide();
    // Return on this page presses Cancel.
    m_ui->disconnect->setShortcut(Qt::Key_Return);
    // Nothing of the form's design-time texts until a start names its connection.
    ConnectionSummary::showNone(summary());
}

ConnectionSummary::Labels OrvalVPNLoadingWidget::summary() const
{
    // The braces fill the labels in the order Labels takes them, so this list must follow that
    // order.
    return {m_ui->flag,         m_ui->country,  m_ui->city,   m_ui->stealthIcon,
            m_ui->stealthLabel, m_ui->protocol, m_ui->cipher, m_ui->cipherWarningSign};
}

OrvalVPNLoadingWidget::~OrvalVPNLoadingWidget() = default;

QString OrvalVPNLoadingWidget::stageText(const QString &key, const QString &suffix)
{
    const QByteArray lookup = (key + suffix).toLatin1();
    const QString text = QCoreApplication::translate("QObject", lookup.constData());
    // translate hands back its source text when no translation exists. For a key k with suffix s
    // and no entry, the result equals "ks" and becomes empty.
    return text == QLatin1String(lookup) ? QString() : text;
}

void OrvalVPNLoadingWidget::updateProgress(const VpnStartupProgress &progress)
{
    const QString key = progress.getProgressMessageKey();
    // Continue belongs to the stage that may be skipped now, never to a later one.
    m_ui->skip->setVisible(progress.isSkippable());
    switch (progress.getState()) {
    case VpnStartupProgress::INITIAL:
        startWarningTimer(stageText(key, VpnStartupProgress::SUFFIX_WARNING));
        // An INITIAL report adds no line, so m_lastMessage stays null until the first RUNNING
        // report, and results before then are ignored.
        configure(progress.getConnectionParameters());
        break;
    case VpnStartupProgress::SUCCESS: setLastLoadingMessageSuccess(); break;
    case VpnStartupProgress::FAILED: setLastLoadingMessageFailed(); break;
    case VpnStartupProgress::SKIPPED: setLastLoadingMessageSkipped(); break;
    case VpnStartupProgress::RUNNING:
    case VpnStartupProgress::RUNNING_SKIPPABLE:
        startWarningTimer(stageText(key, VpnStartupProgress::SUFFIX_WARNING));
        addStage(stageText(key, VpnStartupProgress::SUFFIX_LABEL), stageText(key, VpnStartupProgress::SUFFIX_TOOLTIP));
        break;
    case VpnStartupProgress::WAITING:
    case VpnStartupProgress::WAITING_SKIPPABLE:
        // Updates the running line's tool tip without adding a line.
        setLastLoadingMessageOnGoing(stageText(key, VpnStartupProgress::SUFFIX_TOOLTIP));
        break;
    }
}

void OrvalVPNLoadingWidget::addStage(const QString &label, const QString &toolTip)
{
    auto *line = new OrvalVPNProgressMessageGUI(label);
    // The layout reparents the line to the page, which then owns it.
    m_ui->progressingLayout->addWidget(line);
    m_lastMessage = line;
    m_lastMessage->setOnGoing(toolTip);
}

void OrvalVPNLoadingWidget::configure(QSharedPointer<ConnectionParameters> parameters)
{
    m_ui->timeoutWarning->hide();
    if (parameters)
        ConnectionSummary::show(summary(), *parameters);
    else
        ConnectionSummary::showNone(summary());
    clearLoadingMessage();
}

void OrvalVPNLoadingWidget::startWarningTimer(const QString &warning)
{
    dropTimeoutWarning();
    m_ui->timeoutWarning->setText(warning);
    // The text is set even when blank, but no timer starts, so the banner stays hidden. Stopping
    // first restarts the full delay: a stage at 0 ms and the next at 3000 ms show the banner at
    // 8000 ms, with the second text.
    if (!warning.trimmed().isEmpty())
        m_warningTimer.start(WARNING_DELAY_MS);
}

void OrvalVPNLoadingWidget::dropTimeoutWarning()
{
    m_warningTimer.stop();
    m_ui->timeoutWarning->hide();
}

void OrvalVPNLoadingWidget::clearLoadingMessage()
{
    // Cleared first so that later reports cannot restyle a line that is on its way out.
    m_lastMessage = nullptr;
    while (QLayoutItem *item = m_ui->progressingLayout->takeAt(0)) {
        if (QWidget *line = item->widget()) {
            line->hide();
            // Hidden at once, deleted from the event loop.
            line->deleteLater();
        }
        // After takeAt, the layout item belongs to the caller.
        delete item;
    }
}

void OrvalVPNLoadingWidget::setLastLoadingMessageOnGoing(const QString &toolTip)
{
    if (m_lastMessage)
        m_lastMessage->setOnGoing(toolTip);
}

void OrvalVPNLoadingWidget::setLastLoadingMessageSuccess()
{
    if (m_lastMessage)
        m_lastMessage->setSuccess();
}

void OrvalVPNLoadingWidget::setLastLoadingMessageFailed()
{
    if (m_lastMessage)
        m_lastMessage->setFailure();
}

void OrvalVPNLoadingWidget::setLastLoadingMessageSkipped()
{
    if (m_lastMessage)
        m_lastMessage->setSkipped();
}

bool OrvalVPNLoadingWidget::isLastLoadingMessageOnGoing() const
{
    return m_lastMessage && m_lastMessage->isOnGoing();
}

void OrvalVPNLoadingWidget::on_disconnect_clicked()
{
    emit abortConnection();
}

void OrvalVPNLoadingWidget::on_skip_clicked()
{
    // Hidden at once, so that a second press cannot skip the stage after it.
    m_ui->skip->hide();
    emit skipCurrentOperation();
}

void OrvalVPNLoadingWidget::displayTimeoutWarning()
{
    m_ui->timeoutWarning->show();
}
