/*
 * Runs one backend connection without a window and exits with a code that tells how it ended. The
 * constructor wires the printing frontend, the update-check wait, the standard-input commands and
 * two single-shot timers to this object, then attaches the frontend to the dispatcher; start()
 * then initialises the services. From there the event loop carries control: the settled update
 * check leads to the site lookup and connectTo(), the engine's reports flip m_running and
 * m_connected, and a quit command or the end of input leads through quit() to finish(). Those two
 * flags and m_quitting decide whether quit() may finish at once or must first stop or abort the
 * run, within the quit bound.
 */
#include "Drive.h"

#include "EventLog.h"
#include "StageLog.h"

#include "BuildConfig.h"
#include "backend/OpenConnectConnectionParameters.h"
#include "backend/OpenVpnConnectionParameters.h"
#include "catalogue/HalvorixConfig.h"
#include "catalogue/HalvorixServerSite.h"
#include "catalogue/OpenVpnConfigCipher.h"
#include "core/NullHandler.h"
#include "gui/GuiVpnStartup.h"
#include "openvpn/ConnectVia.h"
#include "prefs/Settings.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
// Longer than the web clients' own inactivity limit, so a hung update host
// shows up as that request's failure first.
const int UPDATE_CHECK_BOUND_MS = 45000;
// After quit() has asked a running connection to stop or abort, its end has 30000 ms (30 s) to
// arrive before the timer forces finish() with Normal.
const int QUIT_BOUND_MS = 30000;
} // namespace

Drive::Drive(const EventLog &log, const DriveOptions &options)
    : m_log(log)
    , m_options(options)
    , m_os(options.followsTheNetwork())
    , m_services(m_os, BackendServices::WebSetup::product())
    , m_backend(m_services.backend)
    , m_frontend(new PrintingFrontend(log))
    , m_updateCheck(m_services.networkAccessManager, m_services.webConfigSource, UPDATE_CHECK_BOUND_MS)
{
    // The update check learns of an installed archive only through the frontend, so the frontend's
    // signal is passed on to it.
    connect(m_frontend.data(), &PrintingFrontend::newConfigWasDownloaded, &m_updateCheck,
            &UpdateCheckWait::onNewConfigWasDownloaded);
    // m_connected is set only here; connectTo() and onRunEnded() clear it, and quit() and
    // onConnectTimeout() read it.
    connect(m_frontend.data(), &PrintingFrontend::connected, this, [this] { m_connected = true; });
    // Reported once an engine has run, however it ended.
    connect(m_frontend.data(), &PrintingFrontend::terminated, this, &Drive::onRunEnded);
    // No engine ran, so no end of one will be reported.
    connect(m_frontend.data(), &PrintingFrontend::startupEnded, this, &Drive::onRunEnded);
    // UpdateCheckWait emits settled at most once, so the site lookup and connect happen at most
    // once per process.
    connect(&m_updateCheck, &UpdateCheckWait::settled, this, &Drive::onUpdateCheckSettled);
    connect(&m_commands, &StdinLines::line, this, &Drive::execute);
    // The end of standard input counts as a quit, so a piped script that just ends still shuts the
    // run down.
    connect(&m_commands, &StdinLines::ended, this, &Drive::quit);
    m_quitBound.setSingleShot(true);
    // Fires only if the run's end has not come within QUIT_BOUND_MS of quit(); finish() stops this
    // timer in every other case.
    connect(&m_quitBound, &QTimer::timeout, this,
            [this] { finish(Normal, QStringLiteral("The connection did not end | quitting anyway")); });
    m_connectTimeout.setSingleShot(true);
    // Armed by connectTo() only when a timeout was given, and stopped by onRunEnded().
    connect(&m_connectTimeout, &QTimer::timeout, this, &Drive::onConnectTimeout);
    // Attached before init, so that nothing the backend reports is missed.
    m_services.dispatcher.add(m_frontend);
}

Drive::~Drive()
{
    // The frontend hears the services' teardown (see BackendServices); this
    // object's own members are gone by then.
    m_frontend->disconnect(this);
}

void Drive::start()
{
    // The DNS stack is to be recovered only when the settings still list stack names; an empty
    // list passes false.
    const bool recoverDnsStack = !Settings().getDnsStackNames().isEmpty();
    // The StageLog becomes the OpenVPN life-cycle handler, so engine stages are printed next to
    // the frontend's lines.
    m_services.init(QSharedPointer<OpenVpnLifeCycleHandler>(new StageLog(m_log)), recoverDnsStack);
}

void Drive::onUpdateCheckSettled()
{
    // A quit that came before the check settled has already finished or is finishing, so no
    // connection is started after it.
    if (m_quitting)
        return;
    // Reached also when the check timed out or failed; only an installed, valid catalogue lets the
    // run go on.
    if (!HalvorixConfig::hasValidConfig()) {
        finish(NoCatalogue, QStringLiteral("No valid server catalogue | the update check installed none"));
        return;
    }
    const QList<HalvorixServerSite> sites = HalvorixConfig::getServerSites();
    // Exact match on the site ID; the first site with that ID is taken.
    const auto site = std::find_if(sites.cbegin(), sites.cend(), [this](const HalvorixServerSite &candidate) {
        return candidate.getId() == m_options.site();
    });
    // Printed once the catalogue is valid and before the site check, so a script sees the check's
    // end even when the site is then missing.
    m_log.print(QStringLiteral("config-ready"));
    if (site == sites.cend()) {
        // The known IDs go into the error joined by blanks, e.g. "Site not found | xx1 is none of:
        // de1 fr2".
        QStringList known;
        for (const HalvorixServerSite &candidate : sites)
            known << candidate.getId();
        finish(
            SiteNotFound,
            QStringLiteral("Site not found | %1 is none of: %2").arg(m_options.site(), known.join(QLatin1Char(' '))));
        return;
    }
    connectTo(*site);
}

void Drive::connectTo(const HalvorixServerSite &site)
{
    // One Settings object is read per start and given both to the parameters and to GuiVpnStartup,
    // so both see the same preferences.
    Settings settings;
    const QSharedPointer<ConnectionParameters> parameters = connectionParameters(settings, site);
    // Both flags are put in their run state before startVPN, so that any end the start reports is
    // cleared by onRunEnded().
    m_running = true;
    m_connected = false;
    // A timeout of 0 sets no timer; otherwise seconds become milliseconds, e.g. 20 becomes 20000.
    if (m_options.connectTimeout() > 0)
        m_connectTimeout.start(m_options.connectTimeout() * 1000);
    m_log.print(QStringLiteral("start ") + site.getId());
    GuiVpnStartup(m_backend, settings, m_os.tunTapDriver())
        .startVPN(parameters, m_options.user(), m_options.password());
}

QSharedPointer<ConnectionParameters> Drive::connectionParameters(Settings &settings,
                                                                 const HalvorixServerSite &site) const
{
    if (m_options.tunnel() == DriveOptions::Tunnel::OpenConnect) {
        return QSharedPointer<ConnectionParameters>(new OpenConnectConnectionParameters(
            site, m_options.openConnectVia(), settings.iksEnableOnConnect(), settings.getCheckTunTapOnConnect(), true));
    }
    // The site's default offer for the transport's protocol.
    const ConnectVia &via = m_options.openVpnVia();
    // The offer decides the cipher, port and auth for the transport's protocol; stealth and custom
    // proxies carry TCP, so they get the TCP offer.
    const OpenVpnConfigCipher offer = site.getDefaultCipherFor(via.getProtocol());
    const BackendOpenVPNConfigCipher cipher =
        site.getBackendCipher(via.getProtocol(), offer.getCipher(), offer.getPort(), offer.getAuth());
    // The --stunnel option alone picks between the two stunnel modes; DriveOptions already
    // rejected it for OpenConnect.
    return QSharedPointer<ConnectionParameters>(new OpenVpnConnectionParameters(
        site, via, cipher, m_options.stunnel() ? ConnectionParameters::WITH_STUNNEL : ConnectionParameters::NO_STUNNEL,
        settings.iksEnableOnConnect(), settings.getCheckTunTapOnConnect(), true));
}

void Drive::execute(const QString &line)
{
    // Blank or all-space lines are skipped silently, with no error line.
    if (line.trimmed().isEmpty())
        return;
    // The command is the first blank-separated word: "login alice my pass" gives user "alice" and
    // password "my pass".
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    if (command == QLatin1String("stop")) {
        m_backend.stopVPN();
    } else if (command == QLatin1String("abort")) {
        m_backend.abort();
    } else if (command == QLatin1String("skip")) {
        m_backend.skip();
    } else if (command == QLatin1String("login")) {
        // The password is everything after the user name, blanks included.
        m_backend.login(line.section(QLatin1Char(' '), 1, 1), line.section(QLatin1Char(' '), 2));
    } else if (command == QLatin1String("answer")) {
        // As a window does once the user has answered its box.
        if (const std::optional<quint64> notice = m_frontend->openNotice())
            m_backend.closeEvent(*notice);
        else
            m_log.print(QStringLiteral("error No notice to answer | ") + line);
    } else if (command == QLatin1String("quit")) {
        quit();
    } else {
        // The whole line is echoed so a script can tell which of its lines was rejected.
        m_log.print(QStringLiteral("error Unknown command | ") + line);
    }
}

void Drive::onRunEnded()
{
    m_running = false;
    m_connected = false;
    // A start that ended before CONNECTED must not be aborted later by a stale timeout.
    m_connectTimeout.stop();
    // While quitting, the run's end is the event quit() waits for, so the process ends here.
    if (m_quitting)
        finish(Normal);
}

void Drive::onConnectTimeout()
{
    // The timer is not stopped when the connection comes up, so a firing after CONNECTED, or after
    // the run ended, is ignored here.
    if (m_connected || !m_running)
        return;
    m_log.print(QStringLiteral("error Connect timeout | not connected after %1 s").arg(m_options.connectTimeout()));
    // Aborted rather than stopped because the connection never came up; the end then arrives
    // through onRunEnded().
    m_backend.abort();
}

void Drive::quit()
{
    // A second quit, such as a "quit" command followed by the end of input, is ignored.
    if (m_quitting)
        return;
    m_quitting = true;
    // With no run under way there is nothing to wait for, so the process ends at once.
    if (!m_running) {
        finish(Normal);
        return;
    }
    m_quitBound.start(QUIT_BOUND_MS);
    // A connected tunnel is stopped as a user would stop it; a start still under way is aborted.
    if (m_connected)
        m_backend.stopVPN();
    else
        m_backend.abort();
}

void Drive::finish(int exitCode, const QString &error)
{
    if (!error.isEmpty())
        m_log.print(QStringLiteral("error ") + error);
    // Set again so that any settle, timeout or command that follows does nothing.
    m_quitting = true;
    m_quitBound.stop();
    m_commands.stop();
    // The services are ended before the loop exits, while this object and its members still exist.
    m_services.end();
    // application.exec() in main returns this code.
    QCoreApplication::exit(exitCode);
}
