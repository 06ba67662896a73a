#include "gui/OrvalVPNStatusWidget.h"

#include "catalogue/ConnectionParameters.h"
#include "catalogue/ConnectionSessionModel.h"
#include "catalogue/ServerSiteModel.h"
#include "core/FormatSecondToHHMMSS.h"
#include "core/OpenVpnGenericState.h"
#include "core/VpnConnectionState.h"
#include "gui/ConnectionSummary.h"
#include "gui/ExternalLink.h"
#include "gui/GuiLogging.h"
#include "prefs/Settings.h"
#include "ui_OrvalVPNStatusWidget.h"

#include <QDebug>
#include <QFontMetricsF>
#include <QLabel>
#include <QTextDocument>

namespace {
const QString CONNECTED = QStringLiteral("CONNECTED");
const QString NOT_AVAILABLE = QStringLiteral("n/a");
// The line under the state wraps within the page's usual width: a long cause
// (a server's or the engine's own words) would otherwise widen the page over
// the map.
const int FAILURE_MEASURE_IN_CHARACTERS = 36;

// Qt takes a tool tip that looks like markup for rich text; engine and
// catalogue texts are shown as typed.
QString plainToolTip(const QString &text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text);
}

QString orNotAvailable(const QString &text)
{
    return text.isEmpty() ? NOT_AVAILABLE : text;
}
} // namespace

OrvalVPNStatusWidget::OrvalVPNStatusWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::OrvalVPNStatusWidget)
    , m_connectionTimer(this)
{
    m_ui->setupUi(this);
    m_connectionTimer.setObjectName(QStringLiteral("connectionTimer"));
    ExternalLink::attach(*m_ui->publicIp);
    m_ui->disconnect->setShortcut(Qt::Key_Return);
    const int measure = FAILURE_MEASURE_IN_CHARACTERS * m_ui->failure->fontMetrics().averageCharWidth();
    m_ui->failure->setMaximumWidth(measure);
    // The state's column keeps the room of that line, and of the widest state
    // word, whatever it shows: a line arriving (a held end, a reconnection's
    // cause) or another state never widens the panel.
    QStringList states = OpenVpnGenericState::names();
    states << ConnectionPhase::heldState() << NOT_AVAILABLE;
    int widest = measure;
    for (const QString &state : qAsConst(states))
        widest = qMax(widest, m_ui->status->fontMetrics().boundingRect(QRect(), Qt::TextSingleLine, state).width());
    m_ui->status->setMinimumWidth(widest);
    m_connectionTimer.setInterval(1000);
    m_connectionTimer.setSingleShot(false);
    // By signature text on purpose, to the slot of the widget's fixed meta-object interface.
    connect(&m_connectionTimer, SIGNAL(timeout()), this, SLOT(refreshConnectionTime()));
}

OrvalVPNStatusWidget::~OrvalVPNStatusWidget() = default;

void OrvalVPNStatusWidget::setSession(const ConnectionSessionModel &session)
{
    m_session = &session;
    connect(&session, &ConnectionSessionModel::parametersChanged, this, &OrvalVPNStatusWidget::showParameters);
    connect(&session, &ConnectionSessionModel::stateChanged, this, [this] { showState(m_session->state()); });
    connect(&session, &ConnectionSessionModel::phaseChanged, this, &OrvalVPNStatusWidget::showPhase);
    connect(&session, &ConnectionSessionModel::holdReleased, this, &OrvalVPNStatusWidget::showReleased);
    connect(&session, &ConnectionSessionModel::wayOutChanged, this, &OrvalVPNStatusWidget::showHeld);
    // Filled before it is ever shown, from what the session holds: a window
    // made during a connection, or during a held end, never shows the form's
    // design-time texts.
    initialize();
    showHeld();
}

void OrvalVPNStatusWidget::setUpdateServer(const QString &address)
{
    m_updateServer = address;
}

void OrvalVPNStatusWidget::setServerSiteModel(ServerSiteModel &model)
{
    m_sites = &model;
}

void OrvalVPNStatusWidget::initialize()
{
    m_lastState.clear();
    m_lastRemoteIp.clear();
    m_ui->pfsAndTlsVersion->setText(QStringLiteral("n/a / n/a"));
    m_ui->pfsAndTlsVersion->setToolTip(QString());
    m_ui->status->setText(NOT_AVAILABLE);
    showFailure(QString());
    m_ui->localIp->setText(NOT_AVAILABLE);
    m_ui->publicIp->setText(NOT_AVAILABLE);
    showSteadily(*m_ui->sent, NOT_AVAILABLE);
    showSteadily(*m_ui->received, NOT_AVAILABLE);
    m_connectionTime = 0;
    m_connectedAt = QDateTime();
    showSteadily(*m_ui->connectedFor, NOT_AVAILABLE);
    m_byteCountShown = true;
    m_connectionTimeShown = true;
    showParameters();
}

void OrvalVPNStatusWidget::showParameters()
{
    const QSharedPointer<ConnectionParameters> parameters = m_session->parameters();
    const ConnectionSummary::Labels summary {m_ui->flag,         m_ui->country,  m_ui->city,   m_ui->stealthIcon,
                                             m_ui->stealthLabel, m_ui->protocol, m_ui->cipher, m_ui->cipherWarningSign};
    if (parameters)
        ConnectionSummary::show(summary, *parameters);
    else
        ConnectionSummary::showNone(summary);
    m_ui->hmac->setText(parameters ? orNotAvailable(parameters->getCipherAuthName()) : NOT_AVAILABLE);
    updateRemoteIp(m_lastState, m_lastRemoteIp);
}

void OrvalVPNStatusWidget::onUpdateState(const VpnConnectionState &connectionState)
{
    qCDebug(lcGui) << "StatusWidget::onUpdateState";
    qCDebug(lcGui) << "Connection Times updated: "
                   << "connectionCount" << connectionState.getConnectionCount() << " , "
                   << "connectedAt" << connectionState.getConnectedAtTimestamp().toUTC().toString(Qt::TextDate) << " , "
                   << "connectionTime " << connectionState.getConnectionTime() << " , "
                   << "startedAt " << connectionState.getStartedAtTimestamp().toString(Qt::TextDate);
    qCDebug(lcGui) << "State isStateChanged(): " << (connectionState.isStateChanged() ? "true" : "false");
    qCDebug(lcGui) << "State isTlsCipherChange(): " << (connectionState.isTlsCipherChange() ? "true" : "false");
    qCDebug(lcGui) << "State updated: - " << connectionState.getState() << " , " << connectionState.getCause() << " , "
                   << connectionState.getLocalIp() << " , " << connectionState.getRemoteIp();
    qCDebug(lcGui) << "TlsCipher changed - "
                   << "isPfs=" << (connectionState.getIsPfs() ? "true" : "false") << " , "
                   << connectionState.getTlsVersion() << " , " << connectionState.getCipherInfo();
    showState(connectionState);
}

void OrvalVPNStatusWidget::showState(const VpnConnectionState &connectionState)
{
    m_connectionTime = connectionState.getConnectionTime();
    // In UTC, as the clock reads it every second: local times would be
    // converted through the time zone each time.
    m_connectedAt = connectionState.getConnectedAtTimestamp().toUTC();
    onUpdateState(connectionState.getState(), connectionState.getCause(), connectionState.getLocalIp(),
                  connectionState.getRemoteIp());
    showFailure(m_session->phase().attemptLine(connectionState));
    tlsCipherChanged(connectionState.getIsPfs(), connectionState.getTlsVersion(), connectionState.getCipherInfo());
    showDataCipher(connectionState.getDataCipher());
    onPublicIp(connectionState);
    refreshConnectionTime();
}

void OrvalVPNStatusWidget::onUpdateState(const QString &state, const QString &, const QString &localIp,
                                         const QString &remoteIp)
{
    m_lastState = state;
    m_lastRemoteIp = remoteIp;
    if (state == CONNECTED)
        m_connectionTimer.start();
    else
        m_connectionTimer.stop();
    m_ui->status->setText(state);
    m_ui->localIp->setText(orNotAvailable(localIp));
    updateRemoteIp(state, remoteIp);
}

void OrvalVPNStatusWidget::showFailure(const QString &text)
{
    m_ui->failure->setText(text);
    m_ui->failure->setVisible(!text.isEmpty());
}

void OrvalVPNStatusWidget::showPhase()
{
    const ConnectionPhase &phase = m_session->phase();
    if (phase.isHeld())
        showHeld();
    else if (!phase.retryLine().isEmpty())
        showFailure(phase.retryLine());
}

void OrvalVPNStatusWidget::showHeld()
{
    const ConnectionPhase &phase = m_session->phase();
    if (!phase.isHeld())
        return;
    // No tunnel: nothing of the one that ended (its addresses, its channel,
    // its counts and time), only the site, the held state and why.
    m_connectionTimer.stop();
    initialize();
    m_ui->status->setText(ConnectionPhase::heldState());
    showFailure(phase.endHeadline() + QLatin1Char('\n') + m_session->heldWayOut());
}

void OrvalVPNStatusWidget::showReleased()
{
    m_ui->status->setText(orNotAvailable(m_lastState));
    showFailure(QString());
}

void OrvalVPNStatusWidget::tlsCipherChanged(bool isPfs, const QString &tlsVersion, const QString &cipherInfo)
{
    const QString pfs = isPfs ? QStringLiteral("Yes") : cipherInfo.isEmpty() ? NOT_AVAILABLE : QStringLiteral("No");
    m_ui->pfsAndTlsVersion->setText(pfs + QStringLiteral(" / ") + orNotAvailable(tlsVersion));
    m_ui->pfsAndTlsVersion->setToolTip(plainToolTip(cipherInfo));
}

void OrvalVPNStatusWidget::showDataCipher(const QString &inUse)
{
    // The server may have negotiated another cipher than the one chosen:
    // the engine's word, once it has said it, else the choice.
    const QString chosen = m_session->parameters()->getCipherName();
    const QString cipher = inUse.isEmpty() ? chosen : inUse;
    m_ui->cipher->setText(cipher);
    m_ui->cipher->setToolTip(cipher == chosen ? QString()
                                              : plainToolTip(tr("Negotiated with the server; chosen: %1").arg(chosen)));
    m_ui->cipherWarningSign->setVisible(cipher == QLatin1String("none"));
}

void OrvalVPNStatusWidget::onPublicIp(const VpnConnectionState &connectionState)
{
    if (connectionState.isPublicIpVerified()) {
        // In the page's text colour: white would all but vanish on the page's
        // light ground.
        const QString colour = m_ui->publicIp->palette().color(QPalette::WindowText).name();
        m_ui->publicIp->setText(QStringLiteral("<a href=\"%1\" style=\"color: %2\">Verified</a>")
                                    .arg(m_updateServer.toHtmlEscaped(), colour));
        return;
    }
    switch (connectionState.getPublicIpDetectionState()) {
    case VpnConnectionState::QUERYING: {
        const int dots = qMax(0, connectionState.getDetectionCycle() % 4);
        m_ui->publicIp->setText(QStringLiteral("Detecting") + QString(dots, QLatin1Char('.')));
        break;
    }
    case VpnConnectionState::FOUND:
        m_ui->publicIp->setText(connectionState.getDetectedPublicIpAddress().toString().toHtmlEscaped());
        break;
    case VpnConnectionState::DETECTION_FAILED: m_ui->publicIp->setText(QStringLiteral("Detection Failed.")); break;
    default: m_ui->publicIp->setText(NOT_AVAILABLE); break;
    }
}

void OrvalVPNStatusWidget::updateRemoteIp(const QString &state, const QString &remoteIp)
{
    Settings settings;
    const HalvorixServerSite &site = m_session->site();
    const QString id = site.getId();
    if (settings.hasPinnedIP(id)) {
        const QString pinned = settings.getPinnedIP(id).toString();
        m_ui->remoteIp->setText(remoteIp.isEmpty() ? pinned : remoteIp);
        m_ui->remoteIpLabel->setText(QStringLiteral("Pinned IP"));
        const QString toolTip = QStringLiteral("VPN is using the pinned IP address %1.").arg(pinned);
        m_ui->remoteIpLabel->setToolTip(toolTip);
        m_ui->remoteIp->setToolTip(toolTip);
        m_ui->pinServerIP->show();
        m_ui->pinServerIP->setChecked(true);
        m_ui->pinServerIP->setToolTip(QStringLiteral("Disable pinned IP address."));
    } else if (site.getDedicatedIp().isNull()) {
        m_ui->remoteIp->setText(orNotAvailable(remoteIp));
        m_ui->remoteIpLabel->setText(QStringLiteral("Remote IP"));
        const QString toolTip = QStringLiteral("VPN is using a random IP address.");
        m_ui->remoteIpLabel->setToolTip(toolTip);
        m_ui->remoteIp->setToolTip(toolTip);
        m_ui->pinServerIP->show();
        m_ui->pinServerIP->setChecked(false);
        m_ui->pinServerIP->setToolTip(
            plainToolTip(QStringLiteral("Pin VPN to IP address %1").arg(m_ui->remoteIp->text())));
    } else {
        m_ui->remoteIp->setText(remoteIp.isEmpty() ? site.getDedicatedIp().toString() : remoteIp);
        m_ui->remoteIpLabel->setText(QStringLiteral("Dedicated IP"));
        const QString toolTip = QStringLiteral("VPN is using a dedicated IP address.");
        m_ui->remoteIpLabel->setToolTip(toolTip);
        m_ui->remoteIp->setToolTip(toolTip);
        m_ui->pinServerIP->hide();
    }
    if (state != CONNECTED) {
        m_ui->pinServerIP->setEnabled(false);
        m_ui->pinServerIP->setToolTip(QStringLiteral("IP address pinning is available when VPN is connected."));
        return;
    }
    // Only a server's address can be pinned, never one on this computer
    // (a local transport's); a pin already set can always be removed.
    const QHostAddress remote(m_ui->remoteIp->text());
    m_ui->pinServerIP->setEnabled(m_ui->pinServerIP->isChecked() || (!remote.isNull() && !remote.isLoopback()));
}

void OrvalVPNStatusWidget::showSteadily(QLabel &label, const QString &text)
{
    // A text that did not change is neither measured nor set again: the
    // counts of an idle connection stay the same for minutes.
    if (label.text() == text)
        return;
    label.setText(text);
    Steady &steady = m_steady[&label];
    const bool held = label.minimumSize() == label.maximumSize();
    // The clock's next second reads in the same form as the last: its width
    // is known without shaping the text again.
    const QString form = evenForm(steady, label.font(), text);
    if (held && !form.isEmpty() && form == steady.form)
        return;
    // One measure of the new text; its size as the layout would give it only
    // when its width differs.
    const qreal width = QFontMetricsF(label.font()).horizontalAdvance(text);
    steady.form = form;
    if (held && steady.width == width)
        return;
    steady.width = width;
    label.setMinimumSize(0, 0);
    label.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    label.setFixedSize(label.sizeHint());
}

QString OrvalVPNStatusWidget::evenForm(Steady &steady, const QFont &font, const QString &text)
{
    if (!steady.fontChecked || font != steady.font) {
        // Digits of one width are the tabular figures that fonts set without
        // kerning, so that numbers line up in columns.
        const QFontMetricsF metrics(font);
        const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
        steady.evenDigits = true;
        for (char digit = '1'; digit <= '9'; ++digit)
            steady.evenDigits = steady.evenDigits && metrics.horizontalAdvance(QLatin1Char(digit)) == zero;
        steady.font = font;
        steady.fontChecked = true;
        steady.form.clear();
    }
    if (!steady.evenDigits)
        return QString();
    QString form = text;
    for (QChar &character : form) {
        if (character >= QLatin1Char('1') && character <= QLatin1Char('9'))
            character = QLatin1Char('0');
    }
    return form;
}

void OrvalVPNStatusWidget::onUpdateByteCount(ByteCount byteCount)
{
    m_byteCount = byteCount;
    m_byteCountShown = false;
    // While the clock ticks, the counts (the engine's, once a second) show
    // with its next tick: the page is laid out and repainted once a second,
    // not twice.
    if (!m_connectionTimer.isActive() && canBeSeen())
        showByteCount();
}

void OrvalVPNStatusWidget::showByteCount()
{
    showSteadily(*m_ui->sent, m_byteCount.humanReadableByteCount(m_byteCount.getBytesSent(), 0));
    showSteadily(*m_ui->received, m_byteCount.humanReadableByteCount(m_byteCount.getBytesReceived(), 0));
    m_byteCountShown = true;
}

bool OrvalVPNStatusWidget::canBeSeen() const
{
    return isVisible() && !window()->isMinimized();
}

void OrvalVPNStatusWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_byteCountShown)
        showByteCount();
    if (!m_connectionTimeShown)
        showConnectionTime();
}

void OrvalVPNStatusWidget::on_disconnect_clicked()
{
    m_connectionTimer.stop();
    emit stopOpenVpn();
}

void OrvalVPNStatusWidget::on_refreshPublicIp_clicked()
{
    emit refreshPublicIp();
}

qint64 OrvalVPNStatusWidget::getConnectionSeconds() const
{
    return m_connectedAt.isValid() ? m_connectionTime + m_connectedAt.msecsTo(QDateTime::currentDateTimeUtc())
                                   : m_connectionTime;
}

void OrvalVPNStatusWidget::refreshConnectionTime()
{
    m_connectionTimeShown = false;
    if (!canBeSeen())
        return;
    showConnectionTime();
    if (!m_byteCountShown)
        showByteCount();
}

void OrvalVPNStatusWidget::showConnectionTime()
{
    showSteadily(*m_ui->connectedFor, FormatSecondToHHMMSS(getConnectionSeconds()).toString());
    m_connectionTimeShown = true;
}

void OrvalVPNStatusWidget::on_pinServerIP_clicked()
{
    const QString id = m_session->site().getId();
    // Without the model the box goes back to the stored pin.
    if (!m_sites)
        qCWarning(lcGui) << "The pin needs the server-site model the main window hands the status page.";
    else if (m_ui->pinServerIP->isChecked())
        m_sites->pin(id, QHostAddress(m_ui->remoteIp->text()));
    else
        m_sites->setPinOn(id, false);
    updateRemoteIp(m_lastState, m_lastRemoteIp);
}
