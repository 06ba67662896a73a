/*
 * Tests the three checks StartupChecks runs at launch: whether the preference file is writable,
 * whether a leftover DNS stack should be recovered, and whether to connect automatically and to
 * which site. Each test stores its starting state through a Settings object that goes out of scope
 * before the check runs. It scripts the answers of the message box factory and captures the log,
 * then calls one StartupChecks method. It then compares the log lines, the boxes shown, the stored
 * preferences and the backend starts that were recorded. The init and cleanup slots reset this
 * shared state around every test, and the data-driven tests pair each _data slot with QFETCH.
 */
#include "gui/StartupChecks.h"

#include "catalogue/ConnectionParameters.h"
#include "catalogue/ServerSiteModel.h"
#include "core/GeoLocation.h"
#include "core/TunnelType.h"
#include "prefs/DnsRecoveryPreference.h"
#include "prefs/Settings.h"
#include "prefs/UserStatistics.h"

#include "AnsweringMessageBoxFactory.h"
#include "LogCapture.h"
#include "PermissionBitsApply.h"
#include "RecordingOsAbstraction.h"
#include "RecordingVpnBackend.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Default offers on UDP 1194 and TCP 443.
const QByteArray cipherJson = R"({
  "default": {"supportedCiphers": [
    {"cipher": "AES-256-GCM", "ciphers": ["AES-256-GCM"], "protocol": "UDP", "port": 1194, "default": true},
    {"cipher": "AES-256-GCM", "protocol": "TCP", "port": 443, "auth": "SHA512"}]}
})";

// Dallas twice: the later row is the one a look-up by identifier finds.
const QByteArray fullCatalogue = "USA;Dallas;dallas-udp.conf;dallas-tcp.conf;NO;NO;32.78;-96.80\n"
                                 "DEU;Berlin;berlin-udp.conf;berlin-tcp.conf;NO;NO;52.52;13.40\n"
                                 "AUT;Vienna;vienna-udp.conf;vienna-tcp.conf;NO;NO;48.21;16.37\n"
                                 "JPN;Tokyo;tokyo-udp.conf;tokyo-tcp.conf;NO;NO;35.68;139.69\n"
                                 "USA;Dallas;dallas2-udp.conf;dallas2-tcp.conf;NO;NO;32.78;-96.80\n";

// Wraps text in double quotes, matching how the log prints paths and identifiers;
// quoted("USA-Dallas") yields "\"USA-Dallas\"".
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Drops every line starting with "VyxMessageBox", so log comparisons cover only the check's own
// lines while box contents are compared through the factory's shown list.
QStringList withoutBoxLines(const QStringList &lines)
{
    QStringList kept;
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1String("VyxMessageBox")))
            kept.append(line);
    }
    return kept;
}

} // namespace

// The four fields below outlive single tests; init clears the statistics and the backend's starts
// but never touches m_os.
class TestStartupChecks : public QObject
{
    Q_OBJECT

    QSharedPointer<AnsweringMessageBoxFactory> m_factory;
    // Lives for the whole test case and holds the configs directory that installCatalogue fills.
    QTemporaryDir m_tmp;
    // Cleared in init; connectAtLaunch reads the per-site usage counts a start records here.
    UserStatistics m_statistics;
    // Records each tunnel start with its parameters and credentials; init empties the list.
    RecordingVpnBackend m_backend;
    RecordingOsAbstraction m_os;

    // Taken from Settings itself, so the tests change the mode of, or replace, exactly the file
    // the checks inspect.
    QString preferencePath() const { return Settings().fileName(); }
    QString configDir() const { return m_tmp.path() + QStringLiteral("/configs"); }

    // Writes a catalogue CSV and the cipher JSON into configDir, then stores that directory under
    // config/configDir for the site model to load. A failing QVERIFY here only returns from this
    // helper.
    void installCatalogue(const QByteArray &catalogue)
    {
        QVERIFY(QDir().mkpath(configDir()));
        // An empty catalogue still produces an empty configs2.csv, which is what separates the
        // "empty" rows from "none", where this helper is never called.
        const QList<QPair<QString, QByteArray>> members {{"configs2.csv", catalogue}, {"config5.json", cipherJson}};
        for (const auto &member : members) {
            QFile file(configDir() + QLatin1Char('/') + member.first);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(member.second);
        }
        QSettings().setValue(QStringLiteral("config/configDir"), configDir());
    }

    // Texts of the shown boxes in the order they appeared, for comparison with a row's expected
    // boxes.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const RecordingMessageBoxFactory::Shown &shown : m_factory->shown)
            texts.append(shown.text);
        return texts;
    }

private slots:
    // The organization and application names decide where QSettings and Settings keep their data,
    // keeping test preferences apart from the client's own.
    void initTestCase()
    {
        Q_INIT_RESOURCE(vpnbackend);
        QCoreApplication::setOrganizationName(QStringLiteral("OrvalVPN-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_startupchecks"));
        QVERIFY(m_tmp.isValid());
    }

    void init()
    {
        // Wipes every key an earlier test stored, including the DNS stack, the defaults and
        // config/configDir.
        QSettings().clear();
        // Without this, a catalogue installed by an earlier test would still be found by the
        // "none" rows.
        QDir(configDir()).removeRecursively();
        // A fresh factory per test, so scripted answers and the shown list start empty; it is
        // installed as the global instance so the boxes a check opens are recorded.
        m_factory.reset(new AnsweringMessageBoxFactory);
        MessageBoxFactory::setInstance(m_factory);
        m_statistics.clearInternalStatistics();
        m_backend.starts.clear();
    }

    void cleanup()
    {
        // Detaches the factory so no later code shows boxes through a factory left over from the
        // test.
        MessageBoxFactory::setInstance({});
        // Whatever a test did to the preference file, the next one gets a plain writable file.
        const QString path = preferencePath();
        // Undoes the "directory" state by deleting the directory that stands in the file's place.
        QDir(path).removeRecursively();
        // Undoes the "read-only" state by restoring owner read and write.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    // A row names the file's state, the answers given in order, and the expected boxes, where
    // "ask" stands for the question text. It also gives the expected log lines and whether the
    // file is writable afterwards. In "directory, repair fails", answering yes brings a second box
    // with RECOVERY_FAILED_TEXT, answered with ok, and the file stays unwritable.
    void preferenceFile_data()
    {
        QTest::addColumn<QString>("state"); // writable, read-only, directory
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("log"); // after the "Configfile stored in: " line
        QTest::addColumn<bool>("writableAfter");

        const QString notWritable = QStringLiteral("The config file is not writable!");
        const QString userChecks = QStringLiteral("Default action: the user will check the preference file permission");
        const QString tryRecover = QStringLiteral("Try to recover the preference file writable permission");
        const QStringList askBox {"ask"};
        const QStringList bothBoxes {"ask", StartupChecks::RECOVERY_FAILED_TEXT};

        // A writable file shows no box and logs nothing beyond the location line.
        QTest::newRow("writable") << "writable" << QStringList() << QStringList() << QStringList() << true;
        QTest::newRow("read-only, no") << "read-only" << QStringList {"no"} << askBox
                                       << QStringList {notWritable, userChecks} << false;
        QTest::newRow("read-only, closed")
            << "read-only" << QStringList {"close"} << askBox << QStringList {notWritable, userChecks} << false;
        // Answering yes on a read-only file restores write access, so writableAfter is true.
        QTest::newRow("read-only, repaired")
            << "read-only" << QStringList {"yes"} << askBox << QStringList {notWritable, tryRecover} << true;
        // A directory cannot be repaired, so a second box reports the failure and needs its own
        // answer.
        QTest::newRow("directory, repair fails")
            << "directory" << QStringList {"yes", "ok"} << bothBoxes << QStringList {notWritable, tryRecover} << false;
        QTest::newRow("directory, no") << "directory" << QStringList {"no"} << askBox
                                       << QStringList {notWritable, userChecks} << false;
    }

    void preferenceFile()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, log);
        QFETCH(bool, writableAfter);

        const QString path = preferencePath();
        {
            // Storing a value creates the file and gives the read-only rows data whose survival is
            // checked at the end.
            Settings settings;
            settings.setAutoConnectOnStartup(true);
        }
        if (state == QLatin1String("read-only"))
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
        if (state == QLatin1String("directory")) {
            // Replaces the file with a directory of the same name, which no permission change can
            // make writable.
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkpath(path));
        }
        m_factory->answerWith(answers);

        // When ok() is false the test skips, since by its message root would still be able to
        // write and every row would look writable.
        PermissionBitsApply permissions;
        if (!permissions.ok())
            QSKIP("Cannot drop the permission override of root");
        // The capture starts after the setup, so only lines logged by the check are collected.
        LogCapture capture;
        StartupChecks(m_statistics).checkIfPreferenceFileIsWritable();
        const QStringList lines = withoutBoxLines(LogCapture::lines());

        // The first line always reports the location, with two spaces after the colon, ahead of
        // the row's lines.
        QCOMPARE(lines, QStringList {QStringLiteral("Configfile stored in:  ") + quoted(path)} + log);
        const QString askText = StartupChecks::NOT_WRITABLE_TEXT + path;
        // The ^ask$ pattern replaces only whole "ask" entries with NOT_WRITABLE_TEXT followed by
        // the path; RECOVERY_FAILED_TEXT entries stay as they are.
        QCOMPARE(shownTexts(), boxes.replaceInStrings(QRegularExpression("^ask$"), askText));
        QCOMPARE(Settings().isPreferenceFileWritable(), writableAfter);
        // Repairing permissions must keep the auto-connect value stored before the chmod.
        if (state == QLatin1String("read-only"))
            QVERIFY2(Settings().autoConnectOnStartup(), "the stored preferences must survive");
    }

    // Checks title, texts, icon and buttons of both boxes, using the directory state where
    // answering yes leads to the failure box.
    void preferenceBoxLooks()
    {
        const QString path = preferencePath();
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        m_factory->answerWith({"yes", "ok"});
        StartupChecks(m_statistics).checkIfPreferenceFileIsWritable();

        QCOMPARE(m_factory->shown.size(), 2);
        const RecordingMessageBoxFactory::Shown &ask = m_factory->shown[0];
        QCOMPARE(ask.title, QStringLiteral("OrvalVPN"));
        QCOMPARE(ask.text, QStringLiteral("OrvalVPN is not able to write its preferences.\nPlease check the writable "
                                          "permissions of your config file:\n")
                               + path);
        QCOMPARE(ask.informativeText, QStringLiteral("Do you want OrvalVPN try to fix it?"));
        QCOMPARE(ask.icon, QMessageBox::Question);
        QCOMPARE(ask.buttons, QMessageBox::Yes | QMessageBox::No);
        const RecordingMessageBoxFactory::Shown &failed = m_factory->shown[1];
        QCOMPARE(failed.text, QStringLiteral("The recovery process failed."));
        QCOMPARE(failed.informativeText, QString());
        QCOMPARE(failed.icon, QMessageBox::NoIcon);
        // Wrapped in StandardButtons so both sides of the comparison have the same type.
        QCOMPARE(failed.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // Enum values are carried as ints so rows can hold them and dnsRecovery can cast them back.
    void dnsRecovery_data()
    {
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("answer"); // empty: no box expected
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("storedAfter");
        QTest::addColumn<QStringList>("log");

        const int recover = DnsRecoveryPreference::autoRecover;
        const int forget = DnsRecoveryPreference::forget;
        const int ask = DnsRecoveryPreference::askOnStart;
        const QStringList stack {"beforeConnect", "afterConnect"};
        const QString notEmpty = QStringLiteral("DnsStackList not empty.");
        const QString tryRecover = QStringLiteral("DnsStackList not empty: try to recover the initial state.");
        const QString userRecovers = QStringLiteral("DnsStackList not empty: the user will recover the initial state.");

        // With an empty stack no box appears, the check returns false, nothing is logged and the
        // stored choice stays as it was, whatever that choice is.
        for (int choice : {recover, forget, ask})
            QTest::addRow("empty stack, choice %d", choice)
                << QStringList() << choice << QString() << false << choice << QStringList();
        QTest::newRow("auto recover") << stack << recover << QString() << true << recover
                                      << QStringList {"DnsStackList not empty: Dns Auto Recover the initial state."};
        QTest::newRow("auto forget") << stack << forget << QString() << false << forget
                                     << QStringList {"DnsStackList not empty: Dns Auto Forget the Dns State"};
        QTest::newRow("ask: yes") << stack << ask << "yes" << true << ask << QStringList {notEmpty, tryRecover};
        // The "tick" rows show that a saved decision replaces askOnStart: yes stores autoRecover,
        // no or close stores forget, and a "DnsStackRecover enabled/disabled" line is logged
        // between the two others.
        QTest::newRow("ask: yes, saved") << stack << ask << "tick yes" << true << recover
                                         << QStringList {notEmpty, "DnsStackRecover enabled", tryRecover};
        QTest::newRow("ask: no") << stack << ask << "no" << false << ask << QStringList {notEmpty, userRecovers};
        QTest::newRow("ask: no, saved") << stack << ask << "tick no" << false << forget
                                        << QStringList {notEmpty, "DnsStackRecover disabled", userRecovers};
        QTest::newRow("ask: closed") << stack << ask << "close" << false << ask << QStringList {notEmpty, userRecovers};
        QTest::newRow("ask: closed, saved") << stack << ask << "tick close" << false << forget
                                            << QStringList {notEmpty, "DnsStackRecover disabled", userRecovers};
        // Ending the box without an answer keeps askOnStart despite the tick and logs the
        // default-action line instead.
        QTest::newRow("ask: ended without an answer, ticked")
            << stack << ask << "tick reject" << false << ask
            << QStringList {notEmpty,
                            "Default Action: DnsStackList not empty: the user will recover the initial state."};
    }

    void dnsRecovery()
    {
        QFETCH(QStringList, stack);
        QFETCH(int, stored);
        QFETCH(QString, answer);
        QFETCH(bool, expected);
        QFETCH(int, storedAfter);
        QFETCH(QStringList, log);

        {
            Settings settings;
            settings.setDnsStackNames(stack);
            // Casts the row's int back to the enum to build the stored preference.
            settings.setRecoverDNSStackOnStart(
                DnsRecoveryPreference(static_cast<DnsRecoveryPreference::RecoverDNSSettings>(stored)));
        }
        // With no answer scripted, the test also requires that no box was shown.
        if (!answer.isEmpty())
            m_factory->answerWith({answer});

        LogCapture capture;
        const bool recover = StartupChecks(m_statistics).dnsStackRecoveryIsNecessary();
        const QStringList lines = withoutBoxLines(LogCapture::lines());

        QCOMPARE(recover, expected);
        QCOMPARE(m_factory->shown.size(), answer.isEmpty() ? 0 : 1);
        QCOMPARE(lines, log);
        Settings after;
        QCOMPARE(int(after.recoverDNSStackOnStart().getRecoverDnsSettingsPreference()), storedAfter);
        // The check only decides; the stored stack names must come through unchanged.
        QCOMPARE(after.getDnsStackNames(), stack);
    }

    void dnsRecoveryBoxLooks()
    {
        {
            Settings settings;
            settings.setDnsStackNames({"beforeConnect"});
            settings.setRecoverDNSStackOnStart(DnsRecoveryPreference::getDnsRecoveryPreferenceAskOnStart());
        }
        QStringList buttonTexts;
        // A callback replaces a scripted answer: it receives the dialog, reads the Yes and No
        // texts, then clicks Yes. The cast assumes the dialog is a QMessageBox.
        m_factory->answers.append([&buttonTexts](QDialog &dialog) {
            auto &box = static_cast<QMessageBox &>(dialog);
            buttonTexts << box.button(QMessageBox::Yes)->text() << box.button(QMessageBox::No)->text();
            box.button(QMessageBox::Yes)->click();
        });
        // Clicking Yes must make the check return true.
        QVERIFY(StartupChecks(m_statistics).dnsStackRecoveryIsNecessary());

        QCOMPARE(m_factory->shown.size(), 1);
        const RecordingMessageBoxFactory::Shown &shown = m_factory->shown[0];
        QCOMPARE(shown.title, QStringLiteral("OrvalVPN"));
        QCOMPARE(shown.text,
                 QStringLiteral("OrvalVPN was shut down unclean.\nDNS configuration was changed and not reset."));
        QCOMPARE(shown.informativeText,
                 QStringLiteral("OrvalVPN should recover to the original DNS state!\n(Closing this "
                                "window will not recover and forget the recovery infomation)"));
        QCOMPARE(shown.icon, QMessageBox::Question);
        QCOMPARE(shown.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(buttonTexts, (QStringList {"Yes, recover DNS", "No, forget recovery infomation"}));
        // The checkbox text and default button are recorded by the factory, not read from the box
        // here.
        QCOMPARE(m_factory->checkBoxTexts, QStringList {"Save my decision"});
        QCOMPARE(m_factory->defaultButtons, QStringList {"Yes, recover DNS"});
    }

    void connectAtLaunch_data()
    {
        QTest::addColumn<bool>("autoConnect");
        QTest::addColumn<QString>("catalogue");   // full, empty, none (no valid configuration)
        QTest::addColumn<QString>("defaultSite"); // empty: none stored
        QTest::addColumn<QString>("location");    // "latitude,longitude"; empty: none stored
        QTest::addColumn<QString>("tunnelType");
        QTest::addColumn<QString>("started"); // site started, empty: nothing starts
        QTest::addColumn<QString>("udpFile");
        // "-" requires no log lines at all, an empty value checks no line, and any other text must
        // appear among the lines.
        QTest::addColumn<QString>("logLine"); // expected among the lines; "-": no line at all

        const QString noConfig =
            QStringLiteral("Error: connection at launch interrupted. No valid configuration found.");
        const QString notFound =
            QStringLiteral("Warning: server not found, maybe the server is out of date. Server ID:  ");
        const QString vienna = QStringLiteral("AUT-Vienna");

        // With auto-connect off and a valid catalogue, nothing starts and nothing is logged.
        QTest::newRow("switched off") << false << "full" << vienna << QString() << "OpenVPN" << QString() << QString()
                                      << "-";
        QTest::newRow("no configuration")
            << true << "none" << vienna << QString() << "OpenVPN" << QString() << QString() << noConfig;
        // A missing configuration is reported even when auto-connect is off.
        QTest::newRow("no configuration, switched off")
            << false << "none" << vienna << QString() << "OpenVPN" << QString() << QString() << noConfig;
        // A stored default site wins over a location near Tokyo, so Vienna starts.
        QTest::newRow("default site before location") << true << "full" << vienna << "35.0,139.0"
                                                      << "OpenVPN" << vienna << "vienna-udp.conf" << QString();
        // Without a default site the nearest site starts: 52.0,13.0 lies closest to Berlin at
        // 52.52,13.40.
        QTest::newRow("nearest to the location") << true << "full" << QString() << "52.0,13.0"
                                                 << "OpenVPN"
                                                 << "DEU-Berlin"
                                                 << "berlin-udp.conf" << QString();
        QTest::newRow("nearest, far east") << true << "full" << QString() << "35.0,139.0"
                                           << "OpenVPN"
                                           << "JPN-Tokyo"
                                           << "tokyo-udp.conf" << QString();
        // With neither a default site nor a location, the fallback USA-Dallas starts, resolved to
        // the later Dallas row with dallas2-udp.conf.
        QTest::newRow("neither: fallback, last row of it") << true << "full" << QString() << QString() << "OpenVPN"
                                                           << "USA-Dallas"
                                                           << "dallas2-udp.conf" << QString();
        // With an empty catalogue no nearest site exists, so the fallback identifier is looked up,
        // not found and warned about.
        QTest::newRow("location, empty catalogue: fallback looked up")
            << true << "empty" << QString() << "52.0,13.0"
            << "OpenVPN" << QString() << QString() << notFound + quoted("USA-Dallas");
        // A stored default missing from the catalogue is warned about by its identifier, and
        // nothing starts.
        QTest::newRow("default site gone from the catalogue")
            << true << "full"
            << "GBR-London" << QString() << "OpenVPN" << QString() << QString() << notFound + quoted("GBR-London");
        // Only the OpenVPN tunnel type is started; another type is refused with a log line.
        QTest::newRow("not OpenVPN") << true << "full" << vienna << QString() << "OpenConnect" << QString() << QString()
                                     << "Can not connect, unknown tunnel type \"OpenConnect\"";
    }

    void connectAtLaunch()
    {
        QFETCH(bool, autoConnect);
        QFETCH(QString, catalogue);
        QFETCH(QString, defaultSite);
        QFETCH(QString, location);
        QFETCH(QString, tunnelType);
        QFETCH(QString, started);
        QFETCH(QString, udpFile);
        QFETCH(QString, logLine);

        // "none" skips installing, so no configuration exists at all.
        if (catalogue != QLatin1String("none"))
            installCatalogue(catalogue == QLatin1String("full") ? fullCatalogue : QByteArray());
        {
            Settings settings;
            settings.setAutoConnectOnStartup(autoConnect);
            if (!defaultSite.isEmpty())
                settings.setDefaultServerSite(defaultSite);
            if (!location.isEmpty())
                settings.setMyLocation(
                    GeoLocation(location.section(',', 0, 0).toDouble(), location.section(',', 1).toDouble()));
            settings.setDefaultTunnelType(TunnelType::fromString(tunnelType));
        }
        // The run mode's model has read the catalogue before.
        ServerSiteModel sites;
        // The model must hold the catalogue before the check, which picks its site from it.
        sites.reload();

        LogCapture capture;
        StartupChecks(m_statistics).connectAtLaunchIfNecessary(m_backend, m_os, sites);
        const QStringList lines = LogCapture::lines();

        if (logLine == QLatin1String("-"))
            QCOMPARE(lines, QStringList());
        else if (!logLine.isEmpty())
            QVERIFY2(lines.contains(logLine), qPrintable(lines.join('\n')));
        // Launching never shows a box, even for the error rows.
        QVERIFY(m_factory->shown.isEmpty());

        Settings after;
        // When nothing starts, nothing is recorded: no backend start and no usage count. The
        // default site is present only if the row stored one, and no cipher selection is stored.
        if (started.isEmpty()) {
            QVERIFY(m_backend.starts.isEmpty());
            QVERIFY(m_statistics.getServerFrecuencyUsage().isEmpty());
            QCOMPARE(after.hasDefaultServerSite(), !defaultSite.isEmpty());
            QCOMPARE(after.hasDefaultOpenVpn243SelectionConfigCipher(), false);
            return;
        }
        // Exactly one start is expected, carrying parameters and empty credentials.
        QCOMPARE(m_backend.starts.size(), 1);
        const RecordingVpnBackend::Start &start = m_backend.starts[0];
        QVERIFY(start.parameters);
        QCOMPARE(start.parameters->getServerSite().getId(), started);
        QCOMPARE(start.parameters->getServerSite().getUdpConfigFile(), udpFile);
        // The "OpenVPN" tunnel type setting leads to a start with OPENVPN243.
        QVERIFY(start.parameters->getTunnelType() == TunnelType::OPENVPN243());
        QVERIFY(start.user.isEmpty());
        QVERIFY(start.password.isEmpty());
        // A single start counts once for the started site.
        QCOMPARE(m_statistics.getServerFrecuencyUsage(), (QMap<QString, unsigned int> {{started, 1u}}));
        // The site becomes the default together with the OpenVPN choice it was started with.
        QCOMPARE(after.defaultServerSite(), started);
        QVERIFY(after.hasDefaultOpenVpn243SelectionConfigCipher());
        // And the chosen site, that of the same row.
        QCOMPARE(sites.chosenSite().getId(), started);
        QCOMPARE(sites.chosenSite().getUdpConfigFile(), udpFile);
    }

    // The site a start uses carries the address pinned for it in the preferences.
    void startedSiteCarriesItsPinnedAddress()
    {
        installCatalogue(fullCatalogue);
        {
            Settings settings;
            settings.setAutoConnectOnStartup(true);
            settings.setDefaultServerSite(QStringLiteral("DEU-Berlin"));
            // Both the address and the flag are stored, and the started site must report both.
            settings.setPinnedIP(QStringLiteral("DEU-Berlin"), QHostAddress(QStringLiteral("192.0.2.44")));
            settings.setHasPinnedIP(QStringLiteral("DEU-Berlin"), true);
        }
        ServerSiteModel sites;
        sites.reload();
        StartupChecks(m_statistics).connectAtLaunchIfNecessary(m_backend, m_os, sites);
        QCOMPARE(m_backend.starts.size(), 1);
        // The start's parameters carry the site, which must hold the pinned address from the
        // preferences.
        const HalvorixServerSite site = m_backend.starts[0].parameters->getServerSite();
        QVERIFY(site.isPinned());
        QCOMPARE(site.getPinnedIp(), QHostAddress(QStringLiteral("192.0.2.44")));
    }
};

// Creates the application object and runs the private slots; the moc include is needed because
// this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestStartupChecks)
#include "tst_startupchecks.moc"
