/*
 * Shows the connection state in a label whose minimum width is held at the widest of a list of
 * texts, so the status bar neither cuts a state nor shifts. The width is measured again at
 * construction, after each reserveWidthFor call and on each font or style change.
 */
#include "gui/ConnectionStatus.h"

#include "core/OpenVpnGenericState.h"
#include "ui_ConnectionStatus.h"

#include <QEvent>

ConnectionStatus::ConnectionStatus(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::ConnectionStatus)
{
    m_ui->setupUi(this);
    // The list starts with the engine's state names and the widget's own three texts, so the width
    // is right before any state is shown.
    m_widthTexts = OpenVpnGenericState::names() << disconnectedText() << startingText() << disconnectingText();
    updateStateWidth();
}

ConnectionStatus::~ConnectionStatus() = default;

QString ConnectionStatus::disconnectedText()
{
    // The form's first text.
    return tr("Disconnected");
}

QString ConnectionStatus::startingText()
{
    return tr("Starting");
}

QString ConnectionStatus::disconnectingText()
{
    return tr("Disconnecting...");
}

void ConnectionStatus::setState(const QString &state)
{
    m_ui->state->setText(state);
}

void ConnectionStatus::showDisconnected()
{
    setState(disconnectedText());
}

void ConnectionStatus::showStarting()
{
    setState(startingText());
}

void ConnectionStatus::showDisconnecting()
{
    setState(disconnectingText());
}

void ConnectionStatus::reserveWidthFor(const QStringList &texts)
{
    // Texts are only appended, never removed or deduplicated, so the reserved width can only grow.
    m_widthTexts.append(texts);
    updateStateWidth();
}

void ConnectionStatus::changeEvent(QEvent *event)
{
    // A new font or style changes the metrics the width was measured with; the base class still
    // handles the event.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateStateWidth();
    QWidget::changeEvent(event);
}

void ConnectionStatus::updateStateWidth()
{
    const QFontMetrics metrics = m_ui->state->fontMetrics();
    int widest = 0;
    for (const QString &text : qAsConst(m_widthTexts))
        widest = qMax(widest, metrics.horizontalAdvance(text));
    const QMargins margins = m_ui->state->contentsMargins();
    // The label's margin() applies to each side, hence twice: widest 80, contents margins 2 and 2,
    // margin 3 give a minimum width of 90.
    m_ui->state->setMinimumWidth(widest + margins.left() + margins.right() + 2 * m_ui->state->margin());
}
