#include "gui/OrvalVPNConnectWidget.h"

#include "catalogue/CountryCode.h"
#include "catalogue/ServerSiteModel.h"
#include "core/CredentialsCheck.h"
#include "gui/ConnectionSummary.h"
#include "gui/GuiLogging.h"
#include "gui/OpenVpn243SetupConnectWidget.h"
#include "gui/SettingsDialogLauncher.h"
#include "gui/SiteName.h"
#include "gui/settings/InputRefusal.h"
#include "prefs/Settings.h"
#include "prefs/UserStatistics.h"
#include "ui_OrvalVPNConnectWidget.h"

#include <QDebug>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QtMath>

namespace {
const QString STRUCK_THROUGH = QStringLiteral("QLabel{text-decoration: line-through;}");

// A site's name wraps between words: the label is as wide as the widest
// word of all the names it may show, up to the room any name gets (a longer
// word is broken and elided), so that no name widens the window. Without
// names it takes no room: the window, laid out before its sites come, would
// keep a width taken for none.
void reserveWidthForWords(QLabel &label, const QStringList &texts)
{
    // Measured as the lines are laid out, in fractions of a pixel.
    const QFontMetricsF metrics(label.font());
    int widest = 0;
    for (const QString &text : texts) {
        for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            widest = qMax(widest, qCeil(metrics.horizontalAdvance(word)));
    }
    label.setFixedWidth(qMin(widest, SiteName::room(label.font())) + label.contentsMargins().left()
                        + label.contentsMargins().right());
}

// A password of ten characters shows all its dots, the first one too: the
// field is as wide as the line edit makes itself for them.
void makeRoomForPasswords(QLineEdit &field)
{
    const int characters = 10;
    // With its own style sheet's dot.
    field.ensurePolished();
    QStyleOptionFrame option;
    option.initFrom(&field);
    option.lineWidth = field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field);
    const QChar dot(field.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, &field));
    // The line edit keeps 2 pixels on either side of its text.
    const int text = field.fontMetrics().horizontalAdvance(QString(characters, dot)) + 4;
    field.setMinimumWidth(
        field.style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, field.height()), &field).width());
}

void keepSpaceWhenHidden(QWidget &widget)
{
    QSizePolicy policy = widget.sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget.setSizePolicy(policy);
}
} // namespace

OrvalVPNConnectWidget::OrvalVPNConnectWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::OrvalVPNConnectWidget)
{
    m_ui->setupUi(this);
    m_setupConnectWidget = QSharedPointer<AbstractSetupConnectWidget>(new OpenVpn243SetupConnectWidget(
        *m_ui->protocolSelect, *m_ui->portSelect, *m_ui->cipherSelect, *m_ui->stunnelCheckbox, *m_ui->connect,
        *m_ui->cipherWarningSign, *m_ui->cipherWarningSign_2, *m_ui->stealthIcon, *m_ui->stealthLabel));
    // The panel keeps its layout and its height whatever the site offers:
    // the rows of a pinned and a dedicated address keep their room when the
    // site has none, or the map above would lose a row for such a site.
    for (QWidget *widget :
         {static_cast<QWidget *>(m_ui->cipherWarningSign), static_cast<QWidget *>(m_ui->cipherWarningSign_2),
          static_cast<QWidget *>(m_ui->stealthIcon), static_cast<QWidget *>(m_ui->stealthLabel),
          static_cast<QWidget *>(m_ui->pinServerIp), static_cast<QWidget *>(m_ui->remoteIpLabel),
          static_cast<QWidget *>(m_ui->remoteIp), static_cast<QWidget *>(m_ui->remoteIpForget),
          static_cast<QWidget *>(m_ui->dedicatedIpLabel), static_cast<QWidget *>(m_ui->dedicatedIp)})
        keepSpaceWhenHidden(*widget);
    InputRefusal::reserveRoom(*m_ui->credentialsCheck);
    makeRoomForPasswords(*m_ui->password);
    m_settingsLink = m_ui->settings->text();
    QTextDocument link;
    link.setHtml(m_settingsLink);
    m_settingsWords = link.toPlainText();
    showSites({});
    showChosenSite();
    makeConnectTheReturnKey();
    updateGUIFromSettings();
}

OrvalVPNConnectWidget::~OrvalVPNConnectWidget() = default;

bool OrvalVPNConnectWidget::isEmptySite(const HalvorixServerSite &site)
{
    return site.getId() == HalvorixServerSite().getId();
}

const HalvorixServerSite &OrvalVPNConnectWidget::chosenSite() const
{
    static const HalvorixServerSite none;
    return m_sites ? m_sites->chosenSite() : none;
}

HalvorixServerSite OrvalVPNConnectWidget::getCurrentServerSite() const
{
    // The pin is set on this page and on the status page: it is read when asked.
    HalvorixServerSite site = chosenSite();
    Settings settings;
    site.refresh(settings);
    return site;
}

void OrvalVPNConnectWidget::followServerSites(ServerSiteModel &model)
{
    m_sites = &model;
    showSites(model.sites());
    showChosenSite();
    connect(&model, &ServerSiteModel::changed, this, [this] { showSites(m_sites->sites()); });
    connect(&model, &ServerSiteModel::chosenSiteChanged, this, &OrvalVPNConnectWidget::showChosenSite);
    connect(&model, &ServerSiteModel::pinChanged, this, [this] { setUpPinnedIp(); });
}

void OrvalVPNConnectWidget::showSites(const QList<HalvorixServerSite> &sites)
{
    // The model has chosen among these sites already; its signal for that follows.
    reserveWidths(sites);
    const bool any = !sites.isEmpty();
    m_ui->selectServerSite->setEnabled(any);
    m_ui->protocolSelect->setEnabled(any);
}

void OrvalVPNConnectWidget::reserveWidths(const QList<HalvorixServerSite> &sites)
{
    openVpn243().reserveWidths(sites);
    // The site's name keeps one width, so that the panel does not change its
    // width (and the window its size) with the site.
    QStringList countries;
    QStringList cities;
    for (const HalvorixServerSite &site : sites) {
        countries.append(CountryCode::findByIsoCode(site.getCountryCode()).getName());
        cities.append(site.getCity());
    }
    reserveWidthForWords(*m_ui->country, countries);
    reserveWidthForWords(*m_ui->city, cities);
}

void OrvalVPNConnectWidget::showStoredCredentials()
{
    updateCredentials();
    m_ui->rememberCredentials->setChecked(Settings().remembersCredentials());
}

void OrvalVPNConnectWidget::showChosenSite()
{
    refreshServerWidget();
    m_setupConnectWidget->setUpComboBoxesFromSettings(chosenSite(), false);
    updateConnectButton();
}

void OrvalVPNConnectWidget::refreshServerWidget()
{
    ConnectionSummary::showSite(*m_ui->flag, *m_ui->country, *m_ui->city, chosenSite());
    setUpPinnedIp();
    setUpDedicatedIp();
}

void OrvalVPNConnectWidget::saveCurrentServerSite()
{
    // An empty site would overwrite the user's stored choice with "-".
    if (isEmptySite(chosenSite()))
        return;
    Settings settings;
    settings.setDefaultServerSite(chosenSite().getId(), getCurrentOpenVpn243SelectionCipher());
}

void OrvalVPNConnectWidget::updateGUIFromSettings()
{
    Settings settings;
    setUpPinnedIp(settings);
    setUpDedicatedIp();
    updateCredentials();
    m_setupConnectWidget->setUpComboBoxesFromSettings(chosenSite(), false);
    m_setupConnectWidget->updateCipherIcons(chosenSite());
    updateConnectButton();
    makeConnectTheReturnKey();
}

void OrvalVPNConnectWidget::updateCredentials()
{
    Settings settings;
    const bool remembered = settings.remembersCredentials();
    // Set, never cleared: clear() is an edit that can be undone, so the
    // fields' undo history would keep every typed and cleared character,
    // the password's among them, and grow with each connection.
    m_ui->username->setText(remembered ? settings.getUsername() : QString());
    m_ui->password->setText(remembered ? settings.getPassword() : QString());
    if (remembered)
        m_ui->rememberCredentials->setChecked(true);
    updateConnectButton();
}

void OrvalVPNConnectWidget::updateConnectButton()
{
    // A pair the engine cannot take would be lost on its way, and the start
    // would wait for ever: refused here, at once, with the reason.
    const QString refusal = CredentialsCheck::refusal(getUser(), getPass());
    InputRefusal::show(*m_ui->credentialsCheck, refusal);
    // The controller only ever switches Connect off (no transport); it comes
    // back here once a site with a transport and both credentials are there.
    m_ui->connect->setEnabled(!isEmptySite(chosenSite()) && m_setupConnectWidget
                              && m_setupConnectWidget->isTransportAvailable() && !m_ui->username->text().isEmpty()
                              && !m_ui->password->text().isEmpty() && refusal.isEmpty());
}

void OrvalVPNConnectWidget::setUpPinnedIp()
{
    Settings settings;
    setUpPinnedIp(settings);
}

void OrvalVPNConnectWidget::setUpPinnedIp(Settings &settings)
{
    const QString id = chosenSite().getId();
    const QHostAddress pinned = settings.getPinnedIP(id);
    const bool shown = !pinned.isNull();
    if (shown) {
        const bool on = settings.hasPinnedIP(id);
        m_ui->pinServerIp->setChecked(on);
        m_ui->pinServerIp->setToolTip(on ? tr("Disable pinned IP address.") : tr("Enable pinned IP address."));
        m_ui->remoteIp->setText(pinned.toString());
        m_ui->remoteIp->setStyleSheet(on ? QString() : STRUCK_THROUGH);
        m_ui->remoteIp->setToolTip(
            on ? tr("Pinned IP is turned on.\nYour public IP address will be %1.").arg(pinned.toString())
               : tr("Pinned IP is turned off.\nYour public IP address will be random."));
    }
    for (QWidget *widget : {static_cast<QWidget *>(m_ui->pinServerIp), static_cast<QWidget *>(m_ui->remoteIp),
                            static_cast<QWidget *>(m_ui->remoteIpLabel), static_cast<QWidget *>(m_ui->remoteIpForget)})
        widget->setVisible(shown);
}

void OrvalVPNConnectWidget::setUpDedicatedIp()
{
    const QHostAddress dedicated = chosenSite().getDedicatedIp();
    m_ui->dedicatedIpLabel->setVisible(!dedicated.isNull());
    m_ui->dedicatedIp->setVisible(!dedicated.isNull());
    if (!dedicated.isNull())
        m_ui->dedicatedIp->setText(dedicated.toString());
}

void OrvalVPNConnectWidget::makeConnectTheReturnKey()
{
    m_ui->connect->setShortcut(QKeySequence(Qt::Key_Return));
}

void OrvalVPNConnectWidget::connectVPN()
{
    on_connect_clicked();
}

void OrvalVPNConnectWidget::connectWith(const QString &user, const QString &password)
{
    m_ui->username->setText(user);
    m_ui->password->setText(password);
    m_ui->rememberCredentials->setChecked(Settings().remembersCredentials());
    on_connect_clicked();
}

void OrvalVPNConnectWidget::on_connect_clicked()
{
    // Reachable through the Return key too: never start without a site, nor
    // with credentials refused.
    if (isEmptySite(chosenSite()) || !CredentialsCheck::refusal(getUser(), getPass()).isEmpty())
        return;
    saveCurrentServerSite();
    Settings settings;
    if (m_ui->rememberCredentials->isChecked())
        settings.rememberCredentials(getUser(), getPass());
    else
        settings.forgetCredentials();
    if (m_userStatistics)
        m_userStatistics->addOneUsageToServer(chosenSite());
    // Built by the choice model, as the tray and the start at launch build
    // theirs from the stored choice.
    emit startOpenVpn243(
        getCurrentOpenVpn243SelectionCipher().getConnectionParameters(settings, getCurrentServerSite()));
}

void OrvalVPNConnectWidget::onChoicePicked()
{
    refreshServerWidget();
    m_setupConnectWidget->setUpComboBoxesFromUI(chosenSite(), false);
    saveCurrentServerSite();
    updateConnectButton();
}

void OrvalVPNConnectWidget::onChoiceChanged()
{
    m_setupConnectWidget->updateCipherIcons(chosenSite());
    makeConnectTheReturnKey();
}

void OrvalVPNConnectWidget::on_protocolSelect_activated(const QString &)
{
    onChoicePicked();
}

void OrvalVPNConnectWidget::on_portSelect_activated(const QString &)
{
    onChoicePicked();
}

void OrvalVPNConnectWidget::on_cipherSelect_activated(const QString &)
{
    onChoicePicked();
}

void OrvalVPNConnectWidget::on_portSelect_currentIndexChanged(const QString &)
{
    onChoiceChanged();
}

void OrvalVPNConnectWidget::on_cipherSelect_currentIndexChanged(const QString &)
{
    onChoiceChanged();
}

void OrvalVPNConnectWidget::on_selectServerSite_clicked()
{
    emit selectServerSite(getCurrentServerSite());
}

void OrvalVPNConnectWidget::on_settings_linkActivated(const QString &)
{
    if (!m_sites || !m_osAbstraction || !m_vpnBackend || !m_backendStateTracker) {
        qCWarning(lcGui) << "The preferences need the services the main window hands the connect panel.";
        return;
    }
    SettingsDialogLauncher::open(this, m_sites->stealthProxies(), *m_osAbstraction, *m_vpnBackend,
                                 *m_backendStateTracker, [this] { emit settingsSaved(); });
}

void OrvalVPNConnectWidget::on_pinServerIp_clicked()
{
    // The model stores the switch and tells the row, which shows only for a site it chose.
    if (m_sites)
        m_sites->setPinOn(chosenSite().getId(), m_ui->pinServerIp->isChecked());
}

void OrvalVPNConnectWidget::on_remoteIpForget_clicked()
{
    if (m_sites)
        m_sites->forgetPin(chosenSite().getId());
}

void OrvalVPNConnectWidget::on_username_textChanged(const QString &)
{
    updateConnectButton();
}

void OrvalVPNConnectWidget::on_password_textChanged(const QString &)
{
    updateConnectButton();
}

void OrvalVPNConnectWidget::onDisconnected()
{
    setUpPinnedIp();
}

QString OrvalVPNConnectWidget::getCurrentCipherString() const
{
    return m_setupConnectWidget->getCurrentCipherString();
}

QString OrvalVPNConnectWidget::getUser() const
{
    return m_ui->username->text();
}

QString OrvalVPNConnectWidget::getPass() const
{
    return m_ui->password->text();
}

const OpenVpn243SetupConnectWidget &OrvalVPNConnectWidget::openVpn243() const
{
    return static_cast<const OpenVpn243SetupConnectWidget &>(*m_setupConnectWidget);
}

OpenVpn243SetupConnectWidget &OrvalVPNConnectWidget::openVpn243()
{
    return static_cast<OpenVpn243SetupConnectWidget &>(*m_setupConnectWidget);
}

OpenVpnConfigurationModel OrvalVPNConnectWidget::getCurrentOpenVpn243SelectionCipher() const
{
    return openVpn243().getSelectionCipherFromUI();
}

void OrvalVPNConnectWidget::setOsAbstraction(OsAbstraction *os)
{
    m_osAbstraction = os;
}

void OrvalVPNConnectWidget::setBackendStateTracker(BackendStateTracker *tracker)
{
    m_backendStateTracker = tracker;
}

void OrvalVPNConnectWidget::setVpnBackend(VpnBackend *backend)
{
    m_vpnBackend = backend;
}

void OrvalVPNConnectWidget::setUserStatistics(UserStatistics *statistics)
{
    m_userStatistics = statistics;
}

void OrvalVPNConnectWidget::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void OrvalVPNConnectWidget::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void OrvalVPNConnectWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        showSettingsLink();
    QWidget::changeEvent(event);
}

void OrvalVPNConnectWidget::showSettingsLink()
{
    // The link's own colour and underline would stay on a disabled panel and
    // offer a click that it does not take: disabled, it is its bare words,
    // drawn in the disabled colour as the rest of the panel.
    QLabel &label = *m_ui->settings;
    label.setTextFormat(label.isEnabled() ? Qt::RichText : Qt::PlainText);
    label.setText(label.isEnabled() ? m_settingsLink : m_settingsWords);
}

void OrvalVPNConnectWidget::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (m_ui->serverWidget->geometry().contains(event->localPos().toPoint()))
        emit selectServerSite(getCurrentServerSite());
}
