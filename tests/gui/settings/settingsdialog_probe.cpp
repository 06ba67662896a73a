// Runs the settings dialog on the real system layer and backend, so that a
// lab test can place it as a bundle's main program (the helper accepts only
// its bundle's Contents/MacOS/OrvalVPN as caller) and look at the network
// namespace after each action. It shares the test's settings store.
//   settingsdialog_probe system-dns NAME
//       "Set System DNS..." with the entry named NAME
//   settingsdialog_probe refresh-cache
//       "Refresh Cache"; prints "protected HOST: ROUTES" once a name server's
//       host route is made and "released HOST: ROUTES" once it is taken away
// Prints the errors the system layer reported ("error: TITLE | TEXT"), then "done".
#include "AnsweringMessageBoxFactory.h"

#include "app/BackendServices.h"
#include "gui/settings/SettingsDialog.h"
#include "system/MacOSXAbstractionImpl.h"

#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The host routes of the client's system layer, telling what the routing
// table holds for a host right after its route was made or taken away.
class ShowingHostRoutes : public HostRoutes
{
public:
    explicit ShowingHostRoutes(HostRoutes &routes)
        : m_routes(routes)
    {
    }

    void protectHost(const QHostAddress &host) override { protectHosts({host}); }
    void releaseHost(const QHostAddress &host) override { releaseHosts({host}); }

    void protectHosts(const QList<QHostAddress> &hosts) override
    {
        m_routes.protectHosts(hosts);
        show(QStringLiteral("protected"), hosts);
    }

    void releaseHosts(const QList<QHostAddress> &hosts) override
    {
        m_routes.releaseHosts(hosts);
        show(QStringLiteral("released"), hosts);
    }

private:
    static void show(const QString &what, const QList<QHostAddress> &hosts)
    {
        for (const QHostAddress &host : hosts)
            say(QStringLiteral("%1 %2: %3").arg(what, host.toString(), routesTo(host)));
    }

    static QString routesTo(const QHostAddress &host)
    {
        QProcess ip;
        ip.start(QStringLiteral("ip"), {QStringLiteral("route"), QStringLiteral("show"), host.toString()});
        ip.waitForFinished();
        return QString::fromLocal8Bit(ip.readAllStandardOutput()).trimmed();
    }

    HostRoutes &m_routes;
};

// The system layer of the client, its host routes shown.
class ShowingOs : public MacOSXAbstractionImpl
{
public:
    HostRoutes &hostRoutes() override { return m_shown; }

private:
    ShowingHostRoutes m_shown {MacOSXAbstractionImpl::hostRoutes()};
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("OrvalVPN"));
    QCoreApplication::setApplicationName(QStringLiteral("OrvalVPN"));
    Q_INIT_RESOURCE(vpnbackend);
    const QStringList arguments = app.arguments().mid(1);

    ShowingOs os;
    QObject::connect(&os, &OsAbstraction::errorMessage,
                     [](const QString &title, const QString &text) { say("error: " + title + " | " + text); });
    // The web services ask a closed loopback port, so nothing leaves the namespace.
    BackendServices services(os, {QStringLiteral("OrvalVPN"), SemVer(QStringLiteral("1.0.0")),
                                  QStringLiteral("http://127.0.0.1:9"), QString()});
    QSharedPointer<AnsweringMessageBoxFactory> boxes(new AnsweringMessageBoxFactory);
    MessageBoxFactory::setInstance(boxes);

    {
        SettingsDialog dialog(nullptr, {}, os, services.backend, false, true, false);
        const char *button = nullptr;
        if (arguments.value(0) == QLatin1String("system-dns")) {
            const QString name = arguments.value(1);
            boxes->answers << [name](QDialog &chooser) {
                chooser.findChild<QComboBox *>(QStringLiteral("nameServerComboBox"))->setCurrentText(name);
                chooser.findChild<QPushButton *>(QStringLiteral("okButton"))->click();
            };
            button = "setSystemDNSButton";
        } else if (arguments.value(0) == QLatin1String("refresh-cache")) {
            // The progress dialog ends when every name is looked up.
            boxes->answers << AnsweringMessageBoxFactory::leave();
            button = "refreshDNSCacheNow";
        } else {
            say(QStringLiteral("unknown command"));
            return 2;
        }
        dialog.findChild<QPushButton *>(QLatin1String(button))->click();
        // Opened, not run: the dialog it opened ends later, and goes.
        if (!QTest::qWaitFor([&dialog] { return !dialog.findChild<QDialog *>(); }, 60000))
            say(QStringLiteral("error: a dialog did not end"));
        say(QStringLiteral("dialogs %1").arg(boxes->shown.size()));
    }
    MessageBoxFactory::setInstance({});
    say(QStringLiteral("done"));
    return 0;
}
