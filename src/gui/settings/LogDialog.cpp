#include "gui/settings/LogDialog.h"

#include "app/FileMessageHandler.h"
#include "gui/StyleSheet.h"
#include "ui_LogDialog.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScrollBar>

namespace {
QByteArray upToNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}
} // namespace

LogDialog::LogDialog(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::LogDialog)
{
    m_ui->setupUi(this);
    setStyleSheet(StyleSheet::fromResource(QStringLiteral(":/resources/logdialog.qss")));
    refreshLog();
}

LogDialog::~LogDialog() = default;

void LogDialog::refreshLog()
{
    QFile log(FileMessageHandler::getCurrentLog().absoluteFilePath());
    const bool read = log.open(QIODevice::ReadOnly);
    // An empty window would leave the user guessing: file logging, once
    // chosen, starts only with the next start of the program.
    m_ui->logMissingNote->setVisible(!read);
    if (!read) {
        m_ui->logMissingNote->setText(
            log.exists() ? tr("The log file can not be read: %1").arg(log.errorString())
                         : tr("There is no log file yet: with the log option \"File\" saved, %1 writes its log to a "
                              "file from its next start.")
                               .arg(QCoreApplication::applicationName()));
        return;
    }
    // Never rich text: a log line that looks like HTML would otherwise render,
    // with links that navigate inside the viewer.
    m_ui->logViewer->setPlainText(QString::fromUtf8(upToNul(log.readAll())));
    showNewest();
}

void LogDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Laid out only now: the end is known once the view has its size.
    showNewest();
}

void LogDialog::showNewest()
{
    m_ui->logViewer->moveCursor(QTextCursor::End);
    QScrollBar &bar = *m_ui->logViewer->verticalScrollBar();
    bar.setValue(bar.maximum());
}

void LogDialog::on_refreshLogButton_clicked()
{
    refreshLog();
}

void LogDialog::on_copyToClipboardButton_clicked()
{
    QGuiApplication::clipboard()->setText(m_ui->logViewer->toPlainText(), QClipboard::Clipboard);
}

void LogDialog::on_closeButton_clicked()
{
    close();
}
