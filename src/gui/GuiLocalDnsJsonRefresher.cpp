/*
 * Runs a DNS cache refresh behind a progress dialog. resolveHostNames creates a
 * LocalDnsJsonRefresh that this object parents, and ties the dialog's close to the refresh's stop
 * flag. Each name looked up moves the progress bar, and the dialog closes when the refresh
 * finishes. Whenever the dialog finishes, the refresh is scheduled for deletion and ended is
 * emitted.
 */
#include "gui/GuiLocalDnsJsonRefresher.h"

#include "catalogue/LocalDnsJsonRefresh.h"
#include "gui/GuiLogging.h"
#include "gui/MessageBoxFactory.h"
#include "gui/ProgressBarDialog.h"

#include <QDebug>

GuiLocalDnsJsonRefresher::GuiLocalDnsJsonRefresher(QWidget *parentWidget, QObject *parent)
    : QObject(parent)
    , m_parentWidget(parentWidget)
{
}

void GuiLocalDnsJsonRefresher::resolveHostNames(const QStringList &hostNames)
{
    auto *refresh = new LocalDnsJsonRefresh(hostNames, true, this);
    auto *dialog = new ProgressBarDialog(m_parentWidget);
    // Closing the dialog only sets the stop flag; the refresh object stays until the dialog's
    // finished answer schedules its deletion.
    connect(dialog, &ProgressBarDialog::closingDialog, refresh, [refresh] {
        refresh->setStopFlag(true);
        qCDebug(lcGui) << "Stop Refreshing DNS Cache";
    });
    dialog->setWindowTitle(QStringLiteral("Refreshing DNS Cache"));
    dialog->resetValuse();
    // The bar counts names: three host names give a range of 0 to 3, advanced to each look-up's
    // index.
    dialog->setMinMaxValues(0, hostNames.size());
    dialog->setPorcentageVisibleOnProgressBar(true);
    connect(refresh, &LocalDnsJsonRefresh::lookingUpHostname, dialog,
            [dialog](const QString &host, int index, int) { dialog->advanceProgress(index, host); });
    connect(refresh, &LocalDnsJsonRefresh::dnslookupfinished, dialog, [this, dialog] {
        emit refreshFinished();
        qCDebug(lcGui) << "Refreshing DNS Cache Complete";
        dialog->close();
    });
    refresh->setStopFlag(false);
    // Once the dialog is open: a refresh with nothing to look up finishes at
    // once, and its close must reach a dialog that is already open.
    QMetaObject::invokeMethod(refresh, &LocalDnsJsonRefresh::doNextLookUpIfNeeded, Qt::QueuedConnection);
    qCDebug(lcGui) << "User action: Refreshing DNS Cache";
    MessageBoxFactory::getInstance()->openDialog(dialog, this, [this, refresh](int) {
        refresh->deleteLater();
        emit ended();
    });
}
