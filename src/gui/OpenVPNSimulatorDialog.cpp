/*
 * A dialog that plays the engine's side of a management socket. The constructor connects to the
 * given path as a client and writes a banner and the secret. After that it relays lines the
 * developer types, logged in green, and logs what arrives in blue. The template buttons fill the
 * editable command line plus a read-only hint that names each field. install() registers a starter
 * with OpenVpnCommand that opens a self-deleting dialog and reports the client's own process id.
 * Closing emits the process's finished signal once, which ends the simulated engine for the
 * client.
 */
#include "gui/OpenVPNSimulatorDialog.h"

#include "gui/GuiLogging.h"
#include "gui/settings/BoundedComboPopup.h"
#include "ui_OpenVPNSimulatorDialog.h"

#include "openvpn/OpenVpnCommand.h"
#include "system/EngineProcess.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDebug>
#include <QScrollBar>

namespace {
// The field hint shared by the connect template and the state template.
const QString STATE_HINT = QStringLiteral(">STATE:timestamp,(*)state,cause,localIP,remoteIP");
// The states offered in the combo box; on_sendState_clicked places the chosen one in the second
// field of a state line.
const QStringList STATES {"CONNECTING", "TCP_CONNECT", "RESOLVE",   "WAIT",         "AUTH",   "GET_CONFIG",
                          "ASSIGN_IP",  "ADD_ROUTES",  "CONNECTED", "RECONNECTING", "EXITING"};
} // namespace

OpenVPNSimulatorDialog::OpenVPNSimulatorDialog(EngineProcess &process, const QString &path, const QByteArray &secret,
                                               QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::OpenVPNSimulatorDialog)
    , m_process(process)
{
    m_ui->setupUi(this);
    BoundedComboPopup::attachAll(*this);
    // Closing deletes the dialog and, with it, the member socket.
    setAttribute(Qt::WA_DeleteOnClose);
    qCDebug(lcGui) << "Starting simulator...";
    setWindowTitle(QStringLiteral("OpenVPN Simulator"));

    m_ui->connLogText->setReadOnly(true);
    m_ui->connLogText->setText(QStringLiteral("Starting simulator..."));
    m_ui->connLogText->append(QStringLiteral("Management socket: %1").arg(path));

    qCDebug(lcGui) << "Socket state:" << m_socket.state();
    // Connects, then blocks the constructor for up to CONNECT_TIMEOUT_MS (10 s) while the window
    // is not yet shown.
    m_socket.connectToServer(path, QIODevice::ReadWrite);
    qCDebug(lcGui) << "Socket connecting to the management socket:" << path;
    qCDebug(lcGui) << "Socket state:" << m_socket.state();
    // On timeout the failure is logged and nothing is written, but the dialog still opens.
    if (!m_socket.waitForConnected(CONNECT_TIMEOUT_MS)) {
        m_ui->connLogText->setTextBackgroundColor(QColor(QStringLiteral("red")));
        m_ui->connLogText->append(QStringLiteral("ERROR: Socket not connected! The simulator will not work!"));
    } else {
        // The engine's banner first, then the secret as the engine lists it.
        m_socket.write(">INFO:OpenVPN Management Interface Version 5 -- type 'help' for more info\r\n0," + secret
                       + '\n');
    }

    m_ui->stateToSend->addItems(STATES);
    m_ui->stateToSend->setCurrentIndex(0);
    m_ui->hintCommand->setReadOnly(true);
    m_ui->hintCommand->setStyleSheet(QStringLiteral("QLineEdit {background-color: lightgray}"));
    // Incoming data is shown through socketRead from here on.
    connect(&m_socket, &QLocalSocket::readyRead, this, &OpenVPNSimulatorDialog::socketRead);
    connect(m_ui->closeSim, &QPushButton::clicked, this, &QDialog::close);
    qCDebug(lcGui) << "Socket state:" << m_socket.state();
}

OpenVPNSimulatorDialog::~OpenVPNSimulatorDialog()
{
    qCDebug(lcGui) << "Destroying simulator dialog...";
}

void OpenVPNSimulatorDialog::install()
{
    OpenVpnCommand::setSimulatorStarter([](EngineProcess &process, const QString &path, const QByteArray &secret) {
        // Owned by nobody: it deletes itself when closed.
        auto *dialog = new OpenVPNSimulatorDialog(process, path, secret);
        dialog->show();
        // The dialog plays the engine from the client's own process.
        return QCoreApplication::applicationPid();
    });
}

void OpenVPNSimulatorDialog::appendHistory(const QString &colour, const QString &text)
{
    // The colour applies to every later append until the next call changes it.
    m_ui->connLogText->setTextColor(QColor(colour));
    m_ui->connLogText->append(text);
}

void OpenVPNSimulatorDialog::appendError(const QString &text)
{
    appendHistory(QStringLiteral("red"), text);
}

void OpenVPNSimulatorDialog::scrollIfWanted()
{
    // Jumps to the bottom only when auto-scroll is ticked; otherwise the developer's scroll
    // position is kept.
    if (m_ui->autoScroll->isChecked())
        m_ui->connLogText->verticalScrollBar()->setValue(m_ui->connLogText->verticalScrollBar()->maximum());
}

void OpenVPNSimulatorDialog::socketRead()
{
    const QByteArray bytes = m_socket.readAll();
    // The bytes are read as Latin-1 and cut at the first NUL byte. For example, "ab\0cd" shows as
    // "ab", and a chunk that begins with a NUL takes the empty branch below.
    const QString text =
        QString::fromLatin1(bytes.constData(), static_cast<int>(qstrnlen(bytes.constData(), bytes.size())));
    if (text.isEmpty()) {
        m_ui->connLogText->setTextBackgroundColor(QColor(QStringLiteral("red")));
        m_ui->connLogText->append(QStringLiteral("ERROR: Socket ready for reading but nothing was read."));
    } else {
        appendHistory(QStringLiteral("blue"), text);
        // The client asking the engine to stop shows up as this text; the developer answers by
        // closing, which ends the simulated engine.
        if (text.contains(QLatin1String("signal SIGTERM")))
            appendHistory(QStringLiteral("black"),
                          QStringLiteral("Note: the user wants to close the connection. Press \"Close\" Button."));
    }
    scrollIfWanted();
}

void OpenVPNSimulatorDialog::on_sendMex_clicked()
{
    const QString line = m_ui->commandLine->text();
    appendHistory(QStringLiteral("green"), line);
    // The line and its newline are two separate writes, and a negative result from either counts
    // as failure. Short-circuiting skips the newline when the line itself failed. For example,
    // ">HOLD:" goes out as ">HOLD:" and then "\n".
    const bool failed = m_socket.write(line.toLatin1()) < 0 || m_socket.write("\n") < 0;
    if (failed)
        appendError(QStringLiteral("ERROR: command not sent properly"));
    // Cleared whether or not the write succeeded.
    m_ui->commandLine->clear();
    m_ui->hintCommand->clear();
    scrollIfWanted();
}

void OpenVPNSimulatorDialog::on_resetMex_clicked()
{
    m_ui->commandLine->clear();
    m_ui->commandLine->setFocus();
    m_ui->hintCommand->clear();
}

void OpenVPNSimulatorDialog::on_copyToClipboard_clicked()
{
    QApplication::clipboard()->setText(m_ui->connLogText->toPlainText());
}

void OpenVPNSimulatorDialog::on_clearHist_clicked()
{
    m_ui->connLogText->clear();
    m_ui->commandLine->setFocus();
}

void OpenVPNSimulatorDialog::useTemplate(const QString &line, const QString &hint)
{
    // Only the editable line is ever sent; the hint just describes the fields and is cleared on
    // send or reset.
    m_ui->commandLine->setText(line);
    m_ui->commandLine->setFocus();
    m_ui->hintCommand->setText(hint);
}

void OpenVPNSimulatorDialog::on_connectMex_clicked()
{
    useTemplate(QStringLiteral(">STATE:,CONNECTED,,,"), STATE_HINT);
}

void OpenVPNSimulatorDialog::on_disconnectMex_clicked()
{
    useTemplate(QStringLiteral(">STATE:,,,,"),
                QStringLiteral(">STATE:timestamp,(not CONNECTED),cause,localIP,remoteIP"));
}

void OpenVPNSimulatorDialog::on_passRequest_clicked()
{
    useTemplate(QStringLiteral(">PASSWORD:Need"), QStringLiteral(">PASSWORD:(*)Need"));
}

void OpenVPNSimulatorDialog::on_passFail_clicked()
{
    useTemplate(QStringLiteral(">PASSWORD:Verification Failed"), QStringLiteral(">PASSWORD:(*)Verification Failed"));
}

void OpenVPNSimulatorDialog::on_bytesSentRecv_clicked()
{
    useTemplate(QStringLiteral(">BYTECOUNT:,"), QStringLiteral(">BYTECOUNT:int,int"));
}

void OpenVPNSimulatorDialog::on_fatalError_clicked()
{
    useTemplate(QStringLiteral(">FATAL:"), QStringLiteral(">FATAL:error message"));
}

void OpenVPNSimulatorDialog::on_remote_clicked()
{
    useTemplate(QStringLiteral(">REMOTE:,,"), QStringLiteral(">REMOTE:host,port,protocol"));
}

void OpenVPNSimulatorDialog::on_hold_clicked()
{
    useTemplate(QStringLiteral(">HOLD:"), QStringLiteral(">HOLD:"));
}

void OpenVPNSimulatorDialog::on_sendState_clicked()
{
    // Choosing WAIT, for example, yields ">STATE:,WAIT,,,".
    useTemplate(QStringLiteral(">STATE:,%1,,,").arg(m_ui->stateToSend->currentText()), STATE_HINT);
}

void OpenVPNSimulatorDialog::closeEvent(QCloseEvent *event)
{
    // The event can come again while the first close is still under way.
    if (!m_closing) {
        // Set before emitting, so a repeated close event cannot emit finished a second time.
        m_closing = true;
        qCDebug(lcGui) << "Stopping simulator...";
        // Emitted on the process object as if the engine had exited normally with code 1.
        emit m_process.finished(1, QProcess::NormalExit);
    }
    QDialog::closeEvent(event);
}
