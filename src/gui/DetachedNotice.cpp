#include "gui/DetachedNotice.h"

#include "gui/MessageBoxFactory.h"
#include "gui/NullEventMessageCloser.h"
#include "gui/OrvalVPNMainWindow.h"

#include <QMessageBox>

DetachedNotice::DetachedNotice(QObject *parent)
    : QObject(parent)
{
}

DetachedNotice::~DetachedNotice()
{
    withdraw();
}

void DetachedNotice::present(const ErrorMessage &message)
{
    if (m_box && m_eventId == message.getId())
        return;
    withdraw();
    // This object closes the box itself: no event closer keeps it.
    NullEventMessageCloser closer;
    // A plain box: it answers its window frame with its one button, as a click.
    const bool plain = message.isPlainNotice();
    m_box = MessageBoxFactory::getInstance()->getMessageBox(
        nullptr, message.getMessage(), QMessageBox::Ok,
        plain ? MessageBoxFactory::Information : MessageBoxFactory::Critical, message.getInformativeText(),
        plain ? QString() : OrvalVPNMainWindow::FATAL_ERROR_TITLE, QMessageBox::NoButton, message.getId(), &closer);
    m_eventId = message.getId();
    connect(m_box.data(), &QDialog::finished, this, [this] {
        const quint64 eventId = m_eventId;
        m_box.reset();
        emit answered(eventId);
    });
    // A message box is modal of its own: this one leaves the tray's menu, and
    // with it Disconnect and Connect, to the user.
    m_box->setWindowModality(Qt::NonModal);
    m_box->show();
}

void DetachedNotice::withdraw()
{
    if (!m_box)
        return;
    const QSharedPointer<QMessageBox> box = std::move(m_box);
    box->disconnect(this);
    box->close();
}

void DetachedNotice::withdraw(quint64 eventId)
{
    if (m_box && m_eventId == eventId)
        withdraw();
}

bool DetachedNotice::bringForward() const
{
    if (!m_box)
        return false;
    m_box->raise();
    m_box->activateWindow();
    return true;
}
