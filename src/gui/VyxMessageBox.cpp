#include "gui/VyxMessageBox.h"

#include "gui/GuiLogging.h"

#include <QCloseEvent>
#include <QDebug>

VyxMessageBox::VyxMessageBox(QWidget *parent, QMessageBox::StandardButton closeResult)
    : QMessageBox(parent)
    , m_closeResult(closeResult)
{
}

void VyxMessageBox::closeEvent(QCloseEvent *event)
{
    qCDebug(lcGui) << "VyxMessageBox CloseEvent. Result set to:" << static_cast<int>(m_closeResult);
    event->accept();
    // Answered as by that button: an opened box tells its answer in finished().
    done(m_closeResult);
}
