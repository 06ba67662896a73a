#include "gui/QuitConfirmation.h"

#include "gui/MessageBoxFactory.h"
#include "gui/NullEventMessageCloser.h"

#include <QMessageBox>

void QuitConfirmation::ask(QWidget *parent, QObject *receiver, const std::function<void()> &onYes)
{
    NullEventMessageCloser closer;
    MessageBoxFactory &factory = *MessageBoxFactory::getInstance();
    const QSharedPointer<QMessageBox> box = factory.getMessageBox(
        parent, tr("OrvalVPN is still active."), QMessageBox::Yes | QMessageBox::No, MessageBoxFactory::Question,
        tr("Do you really want to quit?"), QString(), QMessageBox::No, 0, &closer);
    box->setDefaultButton(QMessageBox::No);
    factory.openMessageBox(box, receiver, [onYes](int answer) {
        if (answer == QMessageBox::Yes)
            onYes();
    });
}
