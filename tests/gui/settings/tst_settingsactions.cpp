/*
 * Drives the settings dialog through its named child widgets and reads the stored Settings back
 * after Save or Cancel. Each test gets a fresh SettingsDialogWorld from init: it opens the dialog,
 * answers message boxes and sub-dialogs from answers queued in boxes, records each box shown, and
 * records calls made to backend and os. Tests arrange the store first, open the dialog, act on
 * controls or invoke slots by name, then press a dialog button and compare what was written.
 * Data-driven tests pair each slot with a _data table whose rows name the expected refusal text,
 * enabled state or stored value.
 */
#include "SettingsDialogWorld.h"

#include "app/AbstractMessageHandler.h"
#include "catalogue/DnsJson.h"
#include "catalogue/HalvorixServerSite.h"
#include "catalogue/ServerSitePortFilter.h"
#include "catalogue/ServerSiteProtocolFilter.h"
#include "core/LogHandlerOption.h"
#include "gui/ApplicationTranslation.h"
#include "gui/settings/IpAddressEdit.h"
#include "prefs/DnsPreferenceAction.h"
#include "prefs/MtuPreference.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTranslator>

#include <optional>

namespace {
// Forwards to the world's lookup, so each test finds controls by object name the same way the
// world does.
template<typename T>
T *control(QWidget &dialog, const char *name)
{
    return SettingsDialogWorld::control<T>(dialog, name);
}

// Texts of the list's items in row order.
QStringList itemTexts(const QListWidget &list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

// Selects exactly the given texts. Each must match an item exactly, since first() needs at least
// one match.
void select(QListWidget &list, const QStringList &texts)
{
    list.clearSelection();
    for (const QString &text : texts)
        list.findItems(text, Qt::MatchExactly).first()->setSelected(true);
}

// The name under which this program runs, as the process table shows it.
QString ownName()
{
    // Only the file name of the running executable, without its folder.
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// True only when the file opens and every byte is written; a short write counts as failure.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A file even root cannot delete (or can again).
bool setImmutable(const QString &path, bool immutable)
{
    // Runs chattr with +i or -i; only exit code 0 counts as success, so a file system without the
    // flag, or a chattr that cannot start, gives false.
    return QProcess::execute(QStringLiteral("chattr"), {immutable ? QStringLiteral("+i") : QStringLiteral("-i"), path})
           == 0;
}

QString logFolderPath()
{
    // The folder the log tests expect the dialog to show and to count.
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation) + QStringLiteral("/logs");
}

HalvorixServerSite dedicatedSite(const QString &country, const QString &address)
{
    // A dedicated site under the stored config dir, with an empty second argument and a protocol
    // filter allowing any protocol.
    return HalvorixServerSite::dedicatedServerSite(
        country, QString(), QHostAddress(address), QDir(Settings().configDir()),
        ServerSiteProtocolFilter(ServerSiteProtocolFilter::ANYPROTOCOL), ServerSitePortFilter());
}
} // namespace
// Lets std::optional<QStringList> be a QTest data column; an empty optional means the interfaces
// dialog is not opened.
Q_DECLARE_METATYPE(std::optional<QStringList>)

// The actions of the settings tabs: what each slot changes in the form, what
// it does at once, and what it leaves to the save.
class TestSettingsActions : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsDialogWorld> m_world;

    // Holds the copied executables and the script file; it is removed with the test object.
    QTemporaryDir m_scratch;
    // A member, so the installed translator lives for the whole run.
    QTranslator m_translator;

private slots:
    void initTestCase()
    {
        // Registers the vpnbackend resources before any dialog needs them.
        Q_INIT_RESOURCE(vpnbackend);
        QVERIFY(m_scratch.isValid());
        // The product name comes from the application's translation.
        QVERIFY(ApplicationTranslation::install(m_translator));
    }

    // Each test gets a new world, so queued answers, recorded boxes and world flags never reach
    // the next test; cleanup destroys it.
    void init() { m_world = std::make_unique<SettingsDialogWorld>(); }
    void cleanup() { m_world.reset(); }

    // Columns: the typed text, Add's state, the refusal line, the list after the slot runs, the
    // field after it, and the terminate box. Names are trimmed and sorted with capitals first: "
    // firefox " lands between "Mail" and "sleep", and "Sleep" is a new name beside "sleep".
    void addProcess_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("addEnabled");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("lineEdit");
        QTest::addColumn<bool>("terminate");
        const QStringList stored {"Mail", "sleep"};
        const QString listed = "This application is already in the list.";
        const QString blank = "The name is blank: type the name of an application.";
        const QString option = "An application name can not start with \"-\".";
        const QString itself = QCoreApplication::applicationName() + " can not terminate itself.";
        QTest::newRow("new name, trimmed, sorted in")
            << "  firefox " << true << "" << QStringList {"Mail", "firefox", "sleep"} << "" << true;
        QTest::newRow("listed name: selected, text kept") << "sleep" << false << listed << stored << "sleep" << true;
        QTest::newRow("differs in case only")
            << "Sleep" << true << "" << QStringList {"Mail", "Sleep", "sleep"} << "" << true;
        // An empty field shows no refusal line, yet Add stays off.
        QTest::newRow("empty: the placeholder asks") << "" << false << "" << stored << "" << false;
        QTest::newRow("blanks only") << "   " << false << blank << stored << "   " << false;
        QTest::newRow("this program itself") << ownName() << false << itself << stored << ownName() << false;
        // Other spellings that killall may take for this program, and its helper.
        const QString path = "/Applications/" + ownName() + ".app/Contents/MacOS/" + ownName();
        const QString helper =
            "Stelvane is " + QCoreApplication::applicationName() + "'s own helper: it can not be terminated.";
        QTest::newRow("this program in capitals")
            << ownName().toUpper() << false << itself << stored << ownName().toUpper() << false;
        QTest::newRow("this program by its path") << path << false << itself << stored << path << false;
        QTest::newRow("this program's bundle")
            << ownName() + ".app" << false << itself << stored << ownName() + ".app" << false;
        QTest::newRow("its helper") << "Stelvane" << false << helper << stored << "Stelvane" << false;
        QTest::newRow("its helper in small letters") << "stelvane" << false << helper << stored << "stelvane" << false;
        // Its engines, as the process table names them here.
        const auto engine = [](const QString &name) {
            return name + " is one of " + QCoreApplication::applicationName()
                   + "'s own engines: it can not be terminated.";
        };
        QTest::newRow("its OpenVPN engine") << "openvpn" << false << engine("openvpn") << stored << "openvpn" << false;
        QTest::newRow("its OpenConnect engine")
            << "openconnect" << false << engine("openconnect") << stored << "openconnect" << false;
        QTest::newRow("its stunnel") << "stunnel" << false << engine("stunnel") << stored << "stunnel" << false;
        QTest::newRow("its ss-local in capitals")
            << "SS-LOCAL" << false << engine("ss-local") << stored << "SS-LOCAL" << false;
        // A path inside this program's bundle is known as its stunnel.
        const QString bundled = "/Applications/" + ownName() + ".app/Contents/Helpers/stunnel";
        QTest::newRow("its stunnel by its path") << bundled << false << engine("stunnel") << stored << bundled << false;
        // A name starting with "-", even after blanks, is refused and stays in the field.
        QTest::newRow("an option for killall") << "-e" << false << option << stored << "-e" << false;
        QTest::newRow("an option after blanks") << "  -9" << false << option << stored << "  -9" << false;
    }

    // Add is offered only for a name the list can take, and a line by the
    // field says why it is not; the slot refuses what the button would not
    // offer.
    void addProcess()
    {
        QFETCH(QString, typed);
        QFETCH(bool, addEnabled);
        QFETCH(QString, refusal);
        QFETCH(QStringList, list);
        QFETCH(QString, lineEdit);
        QFETCH(bool, terminate);
        // Stored before the dialog opens, so the dialog loads it.
        Settings().setProcessKillList({QStringLiteral("Mail"), QStringLiteral("sleep")});
        const auto dialog = m_world->open();
        QLineEdit *name = control<QLineEdit>(*dialog, "nameOfProcessToAdd");
        QPushButton *add = control<QPushButton>(*dialog, "addProcessToKillList");
        QLabel *why = control<QLabel>(*dialog, "nameOfProcessToAddCheck");
        QListWidget *processes = control<QListWidget>(*dialog, "processesToKillByNameList");
        // No refusal is shown before anything is typed.
        QVERIFY(why->isHidden());
        name->setText(typed);
        QCOMPARE(add->isEnabled(), addEnabled);
        QCOMPARE(why->isHidden(), refusal.isEmpty());
        QCOMPARE(why->text(), refusal);
        // Calls the slot by name even when Add is disabled, so it is the slot's own refusal that
        // is checked.
        QMetaObject::invokeMethod(&SettingsDialogWorld::widget(*dialog), "on_addProcessToKillList_clicked");
        QCOMPARE(itemTexts(*processes), list);
        // Only an added name leaves the field; a refused one stays for the user to correct.
        QCOMPARE(name->text(), lineEdit);
        QCOMPARE(control<QCheckBox>(*dialog, "doTerminateProcessesOnDisconnect")->isChecked(), terminate);
        // What was added leaves the field, and its refusal with it.
        QCOMPARE(why->isHidden(), refusal.isEmpty());
        // A listed name is not added again; its existing item becomes current instead.
        if (typed == QLatin1String("sleep"))
            QCOMPARE(processes->currentItem()->text(), typed);
        // The list reaches the store only through Save, and then as the form shows it.
        SettingsDialogWorld::press(*dialog, QDialogButtonBox::Save);
        QCOMPARE(Settings().processKillList(), list);
    }

    // Once the listed name is removed, the typed name may be added again.
    void removedNameMayBeAdded()
    {
        // The refusal is checked again when the list changes, not only when the text changes.
        Settings().setProcessKillList({QStringLiteral("Mail"), QStringLiteral("sleep")});
        const auto dialog = m_world->open();
        QLineEdit *name = control<QLineEdit>(*dialog, "nameOfProcessToAdd");
        QLabel *why = control<QLabel>(*dialog, "nameOfProcessToAddCheck");
        name->setText(QStringLiteral("sleep"));
        QVERIFY(!why->isHidden());
        select(*control<QListWidget>(*dialog, "processesToKillByNameList"), {"sleep"});
        control<QPushButton>(*dialog, "removeSelectedProcessFromKillList")->click();
        QVERIFY(why->isHidden());
        QVERIFY(control<QPushButton>(*dialog, "addProcessToKillList")->isEnabled());
    }

    // Remove and Test need a selection. Removing the selected items leaves nothing selected, so
    // both go off again.
    void removeAndSelection()
    {
        Settings().setProcessKillList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        const auto dialog = m_world->open();
        QListWidget *processes = control<QListWidget>(*dialog, "processesToKillByNameList");
        QPushButton *remove = control<QPushButton>(*dialog, "removeSelectedProcessFromKillList");
        QPushButton *test = control<QPushButton>(*dialog, "testKillAll");
        QVERIFY(!remove->isEnabled() && !test->isEnabled());
        select(*processes, {"a", "c"});
        QVERIFY(remove->isEnabled() && test->isEnabled());
        remove->click();
        QCOMPARE(itemTexts(*processes), QStringList {"b"});
        QVERIFY(!remove->isEnabled() && !test->isEnabled());
    }

    // "Test" ends running programs: only the selected ones, and only after
    // the user confirmed them by name.
    void testKillsOnlyTheSelectedAfterYes()
    {
        // killall matches by name, so sleep is copied under two names ending in this test's
        // process id; no other process can match them.
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        if (QStandardPaths::findExecutable(QStringLiteral("killall")).isEmpty() || sleep.isEmpty())
            QSKIP("needs killall (psmisc) and sleep");
        const QString suffix = QString::number(QCoreApplication::applicationPid());
        const QString chosen = QStringLiteral("osA") + suffix;
        const QString other = QStringLiteral("osB") + suffix;
        QProcess chosenProcess;
        QProcess otherProcess;
        for (auto [name, process] : {std::make_pair(chosen, &chosenProcess), std::make_pair(other, &otherProcess)}) {
            const QString copy = m_scratch.filePath(name);
            QVERIFY(QFile::copy(sleep, copy));
            // The copies must be executable by their owner to be started.
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner);
            // Sleeping for 60 seconds keeps both running well past the checks.
            process->start(copy, {QStringLiteral("60")});
            QVERIFY(process->waitForStarted());
        }
        Settings().setProcessKillList({chosen, other});
        const auto dialog = m_world->open();
        select(*control<QListWidget>(*dialog, "processesToKillByNameList"), {chosen});

        // answerWith answers the next box. "no" ends nothing, so a second's wait sees no exit.
        m_world->boxes->answerWith({"no"});
        control<QPushButton>(*dialog, "testKillAll")->click();
        QCOMPARE(m_world->boxes->shown.size(), 1);
        QCOMPARE(m_world->boxes->shown.first().buttons, QMessageBox::Yes | QMessageBox::No);
        // The box names only the selected program.
        QCOMPARE(m_world->boxes->shown.first().informativeText, chosen);
        QVERIFY(!chosenProcess.waitForFinished(1000));

        m_world->boxes->answerWith({"yes"});
        control<QPushButton>(*dialog, "testKillAll")->click();
        QVERIFY(chosenProcess.waitForFinished(10000));
        // CrashExit means the process ended through a signal, not by itself.
        QCOMPARE(chosenProcess.exitStatus(), QProcess::CrashExit);
        QVERIFY(!otherProcess.waitForFinished(1000));
        // Test leaves the list as it was.
        QCOMPARE(itemTexts(*control<QListWidget>(*dialog, "processesToKillByNameList")), (QStringList {chosen, other}));
        // The other copy is ended here, so no process outlives the test.
        otherProcess.kill();
        otherProcess.waitForFinished();
    }

    // A stored list may hold a name the list now refuses; Test passes it over.
    void testNeverEndsThisProgram()
    {
        // All three stored names are refused ones, so Test has nothing to ask about and shows no
        // box.
        Settings().setProcessKillList({ownName(), QStringLiteral("-s"), QStringLiteral("stunnel")});
        const auto dialog = m_world->open();
        select(*control<QListWidget>(*dialog, "processesToKillByNameList"), {ownName(), "-s", "stunnel"});
        control<QPushButton>(*dialog, "testKillAll")->click();
        QCOMPARE(m_world->boxes->shown.size(), 0);
    }

    // "own" picks a name that this program's name starts with, which the list refuses; "cancel"
    // rejects the picker.
    void pickProcess_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("added");
        QTest::newRow("picked") << "picked" << true;
        QTest::newRow("this program itself") << "own" << false;
        QTest::newRow("cancelled") << "cancel" << false;
    }

    // The picker offers the running programs; a pick is added as if typed.
    void pickProcess()
    {
        QFETCH(QString, answer);
        QFETCH(bool, added);
        const auto dialog = m_world->open();
        QString picked;
        // The answer runs on the input dialog when it is shown. The loop keeps the last matching
        // name offered.
        m_world->boxes->answers << [answer, &picked](QDialog &box) {
            auto *input = qobject_cast<QInputDialog *>(&box);
            const QStringList offered = input->comboBoxItems();
            // This test itself, or some other program of this user.
            for (const QString &name : offered) {
                if (answer == QLatin1String("own") ? ownName().startsWith(name)
                                                   : SettingsWidget::isKillableProcessName(name))
                    picked = name;
            }
            input->setTextValue(picked);
            if (answer == QLatin1String("cancel"))
                input->reject();
            else
                input->accept();
        };
        control<QPushButton>(*dialog, "selectProcessName")->click();
        QCOMPARE(m_world->boxes->shown.size(), 1);
        QCOMPARE(m_world->boxes->shown.first().title, QStringLiteral("OrvalVPN/ Select Process"));
        QCOMPARE(m_world->boxes->shown.first().text, QStringLiteral("Select a process for adding to kill list:"));
        // At least one offered name matched the row's rule.
        QVERIFY(!picked.isEmpty());
        const QStringList listed = itemTexts(*control<QListWidget>(*dialog, "processesToKillByNameList"));
        QCOMPARE(listed.contains(picked), added);
        // The terminate box is checked only when a name was added.
        QCOMPARE(control<QCheckBox>(*dialog, "doTerminateProcessesOnDisconnect")->isChecked(), added);
    }

    // Each button fills its own field. The cancelled row queues no answer, and the test expects
    // its field to stay empty.
    void selectScript_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("before connect") << "selectPathToBeforeConnectScript"
                                        << "pathToBeforeConnectScript" << true;
        QTest::newRow("after connect") << "selectPathToAfterConnectScript"
                                       << "pathToAfterConnectScript" << true;
        QTest::newRow("after disconnect") << "selectPathToAfterDisconnectScript"
                                          << "pathToAfterDisconnectScript" << true;
        QTest::newRow("cancelled") << "selectPathToAfterConnectScript"
                                   << "pathToAfterConnectScript" << false;
    }

    void selectScript()
    {
        QFETCH(QString, button);
        QFETCH(QString, target);
        QFETCH(bool, chosen);
        const QString script = m_scratch.filePath(QStringLiteral("up.sh"));
        // The script is written first, so the chosen path names an existing file.
        QVERIFY(writeFile(script, "#!/bin/sh\n"));
        const auto dialog = m_world->open();
        if (chosen)
            m_world->boxes->answers << AnsweringMessageBoxFactory::chooseFile(script);
        // qPrintable's pointer stays valid until the end of the full expression, which is enough
        // for the lookup.
        control<QPushButton>(*dialog, qPrintable(button))->click();
        QCOMPARE(m_world->boxes->shown.size(), 1);
        QCOMPARE(control<QLineEdit>(*dialog, qPrintable(target))->text(), chosen ? script : QString());
        // Choosing a script also turns script execution on.
        QCOMPARE(control<QCheckBox>(*dialog, "doExecuteExternalScripts")->isChecked(), chosen);

        // One clearScript empties whichever field was filled above and turns execution off again.
        control<QPushButton>(*dialog, "clearScript")->click();
        QVERIFY(control<QLineEdit>(*dialog, qPrintable(target))->text().isEmpty());
        QVERIFY(!control<QCheckBox>(*dialog, "doExecuteExternalScripts")->isChecked());
    }

    void addDedicatedIp_data()
    {
        QTest::addColumn<bool>("setAsDefault");
        QTest::addColumn<bool>("saved");
        // The one case left out, not default and cancelled, changes nothing either way.
        QTest::newRow("default, saved") << true << true;
        QTest::newRow("default, cancelled") << true << false;
        QTest::newRow("not default, saved") << false << true;
    }

    // The new site and its default mark are written together by the save.
    void addDedicatedIp()
    {
        QFETCH(bool, setAsDefault);
        QFETCH(bool, saved);
        Settings().setDefaultServerSite(QStringLiteral("previous"));
        const auto dialog = m_world->open();
        // The answer types an address, sets the default box and clicks Ok in the entry dialog.
        m_world->boxes->answers << [setAsDefault](QDialog &entry) {
            entry.findChild<QLineEdit *>(QStringLiteral("serverSitesDedicatedIpAddress"))
                ->setText(QStringLiteral("203.0.113.5"));
            entry.findChild<QCheckBox *>(QStringLiteral("serverSitesSetAsDefaultCheckbox"))->setChecked(setAsDefault);
            entry.findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        };
        control<QPushButton>(*dialog, "serverSitesDedicatedIpAdd")->click();
        QListWidget *list = control<QListWidget>(*dialog, "serverSitesDedicatedIpList");
        QCOMPARE(list->count(), 1);
        // The site travels as the item's UserRole data; the item's text is its display info.
        const HalvorixServerSite site = list->item(0)->data(Qt::UserRole).value<HalvorixServerSite>();
        QCOMPARE(site.getDedicatedIp(), QHostAddress(QStringLiteral("203.0.113.5")));
        QCOMPARE(list->item(0)->text(), site.getDedicatedIpDisplayInfo());
        // Nothing is written before the dialog ends.
        QCOMPARE(Settings().defaultServerSite(), QStringLiteral("previous"));
        SettingsDialogWorld::press(*dialog, saved ? QDialogButtonBox::Save : QDialogButtonBox::Cancel);
        // The default changes only when it was asked for and saved; Cancel also drops the new site
        // itself.
        QCOMPARE(Settings().defaultServerSite(), setAsDefault && saved ? site.getId() : QStringLiteral("previous"));
        QCOMPARE(Settings().serverSitesWithDedicatedIp().size(), saved ? 1 : 0);
    }

    void removeDedicatedIp_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("left");
        QTest::addColumn<bool>("defaultKept");
        // Worked rows: OK then Save leaves 0 sites and no default; OK then Cancel leaves both
        // sites and the default.
        QTest::newRow("OK, saved") << "ok" << true << 0 << false;
        QTest::newRow("OK, cancelled") << "ok" << false << 2 << true;
        // The default comes first in the selection: it and all after it stay.
        QTest::newRow("Cancel, saved") << "cancel" << true << 2 << true;
    }

    // Removing the default server asks; its removal is written by the save.
    void removeDedicatedIp()
    {
        QFETCH(QString, answer);
        QFETCH(bool, saved);
        QFETCH(int, left);
        QFETCH(bool, defaultKept);
        const HalvorixServerSite first = dedicatedSite(QStringLiteral("de"), QStringLiteral("203.0.113.5"));
        const HalvorixServerSite second = dedicatedSite(QStringLiteral("nl"), QStringLiteral("203.0.113.6"));
        {
            Settings settings;
            settings.setServerSitesWithDedicatedIp({first, second});
            settings.setDefaultServerSite(first.getId());
        }
        const auto dialog = m_world->open();
        QListWidget *list = control<QListWidget>(*dialog, "serverSitesDedicatedIpList");
        QPushButton *remove = control<QPushButton>(*dialog, "serverSitesDedicatedIpRemove");
        // Remove is off until something is selected.
        QVERIFY(!remove->isEnabled());
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(true);
        QVERIFY(remove->isEnabled());
        m_world->boxes->answerWith({answer});
        remove->click();
        QCOMPARE(m_world->boxes->shown.size(), 1);
        QCOMPARE(m_world->boxes->shown.first().text, QStringLiteral("You are removing your default server!"));
        // The confirmation itself writes nothing; only the button pressed next decides.
        QCOMPARE(Settings().defaultServerSite(), first.getId());
        SettingsDialogWorld::press(*dialog, saved ? QDialogButtonBox::Save : QDialogButtonBox::Cancel);
        QCOMPARE(Settings().serverSitesWithDedicatedIp().size(), left);
        QCOMPARE(Settings().defaultServerSite() == first.getId(), defaultKept);
    }

    void stealthProxies_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("kindEnabled");
        QTest::addColumn<bool>("comboEnabled");
        QTest::newRow("none") << 0 << false << false;
        QTest::newRow("one") << 1 << true << false;
        QTest::newRow("two") << 2 << true << true;
    }

    void stealthProxies()
    {
        QFETCH(int, count);
        QFETCH(bool, kindEnabled);
        QFETCH(bool, comboEnabled);
        // Keeps the world's first count proxies, so 0, 1 or 2 are offered.
        m_world->stealthProxies = m_world->stealthProxies.mid(0, count);
        {
            Settings settings;
            settings.setProxySettings(Settings::STEALTH);
            // "xx-Nowhere" names no offered proxy.
            settings.setStealthProxyId(QStringLiteral("xx-Nowhere"));
        }
        const auto dialog = m_world->open();
        QComboBox *combo = control<QComboBox>(*dialog, "stealthProxyServer");
        QCOMPARE(combo->count(), count);
        // The stealth choice needs at least one proxy; the combo is enabled only when there are
        // two to choose between.
        QCOMPARE(control<QRadioButton>(*dialog, "proxySettingsStealth")->isEnabled(), kindEnabled);
        QCOMPARE(combo->isEnabled(), comboEnabled);
        if (count) {
            QCOMPARE(combo->itemText(0), QStringLiteral("Netherlands - Amsterdam"));
            QCOMPARE(combo->itemData(0).toString(), QStringLiteral("nl-Amsterdam"));
        }
        SettingsDialogWorld::press(*dialog, QDialogButtonBox::Save);
        // An unknown stored proxy becomes the first one; without any it stays.
        QCOMPARE(Settings().getStealthProxyId(), count ? QStringLiteral("nl-Amsterdam") : QStringLiteral("xx-Nowhere"));
    }

    // One row per fixed choice, named by its display name, expecting the text from shown ("?" for
    // a name the map lacks). For the custom choice, 1400 is accepted, while 100, 0, 50000, 70000
    // and empty fall outside 512 to 48000 and are refused, leaving the 1300 stored by mtuChoice.
    void mtuChoice_data()
    {
        QTest::addColumn<int>("index");
        // Typed into the custom field; shown in the field of a fixed choice.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("storedMtu");
        // The default has no MTU of its own: its field stays empty.
        const QMap<QString, QString> shown {{"Default", ""}, {"Low", "512"}, {"Medium", "24000"}, {"High", "48000"}};
        const QList<MtuPreference *> all = MtuPreference::ALLMTUPREFERENCES();
        for (int i = 0; i < all.size(); ++i) {
            if (!all.at(i)->isCustomMtu())
                QTest::newRow(qPrintable(all.at(i)->displayName()))
                    << i << shown.value(all.at(i)->displayName(), "?") << false << false << all.at(i)->getMtu();
            else {
                QTest::newRow("custom 1400") << i << "1400" << true << false << 1400;
                QTest::newRow("custom 100: refused") << i << "100" << true << true << 1300;
                QTest::newRow("custom 0: refused") << i << "0" << true << true << 1300;
                QTest::newRow("custom 50000: refused") << i << "50000" << true << true << 1300;
                QTest::newRow("custom 70000: refused") << i << "70000" << true << true << 1300;
                QTest::newRow("custom empty: refused") << i << "" << true << true << 1300;
            }
        }
    }

    // A refused custom MTU turns red, says why under the field and cannot be
    // saved; the store keeps its MTU.
    void mtuChoice()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(bool, editable);
        QFETCH(bool, refused);
        QFETCH(int, storedMtu);
        // The custom choice object is shared: it is set to 1300 before it is stored, so the dialog
        // opens on custom with 1300 in the field.
        MtuPreference::CUSTOM_MTUPREFERENCE()->setMtuIfCustom(1300);
        Settings().setMtuPreference(MtuPreference::CUSTOM_MTUPREFERENCE());
        const auto dialog = m_world->open();
        QComboBox *combo = control<QComboBox>(*dialog, "mtuComboBox");
        QLineEdit *edit = control<QLineEdit>(*dialog, "mtuLineEdit");
        QLabel *check = control<QLabel>(*dialog, "mtuCheck");
        QPushButton *save = SettingsDialogWorld::button(*dialog, QDialogButtonBox::Save);
        QCOMPARE(combo->currentData().value<MtuPreference *>(), MtuPreference::CUSTOM_MTUPREFERENCE());
        QCOMPARE(edit->text(), QStringLiteral("1300"));
        QVERIFY(check->isHidden());
        // A fixed choice disables the field and shows its own MTU there.
        combo->setCurrentIndex(index);
        const MtuPreference *chosen = combo->currentData().value<MtuPreference *>();
        QCOMPARE(edit->isEnabled(), editable);
        if (!editable)
            QCOMPARE(edit->text(), text);
        else
            edit->setText(text);
        // The style sheets are compared as exact strings.
        QCOMPARE(edit->styleSheet(), refused ? QStringLiteral("color : red") : QStringLiteral("color : black"));
        QCOMPARE(check->isHidden(), !refused);
        QCOMPARE(check->text(), refused ? QStringLiteral("The MTU must be a number from 512 to 48000.") : QString());
        QCOMPARE(save->isEnabled(), !refused);
        // A refused MTU disables Save, so the row can only cancel; the store keeps 1300.
        if (refused) {
            SettingsDialogWorld::press(*dialog, QDialogButtonBox::Cancel);
        } else {
            SettingsDialogWorld::press(*dialog, QDialogButtonBox::Save);
            QCOMPARE(Settings().getMtuPreference()->getType(), chosen->getType());
        }
        // For "custom 1400" the saved MTU is 1400; a fixed choice saves its own MTU.
        QCOMPARE(Settings().getMtuPreference()->getMtu(), storedMtu);
    }

    // Leaving a refused custom MTU for a fixed one takes the refusal away.
    void refusedMtuLeftForAFixedOne()
    {
        const auto dialog = m_world->open();
        QComboBox *combo = control<QComboBox>(*dialog, "mtuComboBox");
        const QList<MtuPreference *> all = MtuPreference::ALLMTUPREFERENCES();
        // The combo rows follow ALLMTUPREFERENCES order, so indexOf gives the row.
        combo->setCurrentIndex(all.indexOf(MtuPreference::CUSTOM_MTUPREFERENCE()));
        control<QLineEdit>(*dialog, "mtuLineEdit")->setText(QStringLiteral("0"));
        QVERIFY(!SettingsDialogWorld::button(*dialog, QDialogButtonBox::Save)->isEnabled());
        combo->setCurrentIndex(all.indexOf(MtuPreference::LOW_MTUPREFERENCE()));
        QVERIFY(control<QLabel>(*dialog, "mtuCheck")->isHidden());
        QCOMPARE(control<QLineEdit>(*dialog, "mtuLineEdit")->styleSheet(), QStringLiteral("color : black"));
        QVERIFY(SettingsDialogWorld::button(*dialog, QDialogButtonBox::Save)->isEnabled());
    }

    // Raw stored keys: nothing stored opens with an empty disabled field. A default with a stray
    // 1400 still shows nothing, low ignores it and shows 512, and custom shows 1400 and is
    // editable.
    void mtuShownAtLoad_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("editable");
        QTest::newRow("nothing stored") << "" << 0 << "" << false;
        QTest::newRow("default, with a stray value") << "default-mtu-from-config" << 1400 << "" << false;
        QTest::newRow("low") << "low-mtu" << 1400 << "512" << false;
        QTest::newRow("custom 1400") << "custom-mtu" << 1400 << "1400" << true;
    }

    // The stored choice opens with its MTU in the field; the default, which
    // leaves the MTU to the server, with an empty field, never "0".
    void mtuShownAtLoad()
    {
        QFETCH(QString, type);
        QFETCH(int, value);
        QFETCH(QString, shown);
        QFETCH(bool, editable);
        {
            // The keys as a stored file holds them.
            Settings store;
            // The first row stores no type key at all.
            if (!type.isEmpty())
                store.setValue(QStringLiteral("mtu-type"), type);
            store.setValue(QStringLiteral("mtu-value"), value);
        }
        const auto dialog = m_world->open();
        QLineEdit *edit = control<QLineEdit>(*dialog, "mtuLineEdit");
        QCOMPARE(edit->text(), shown);
        QCOMPARE(edit->isEnabled(), editable);
        QVERIFY(control<QLabel>(*dialog, "mtuCheck")->isHidden());
        QVERIFY(SettingsDialogWorld::button(*dialog, QDialogButtonBox::Save)->isEnabled());
    }

    // The port accepts 1 to 65535: 1 and 65535 pass; 0, 65536, 70000 and empty turn red with the
    // range line. An empty address has its own reason, apart from the invalid one.
    void proxyFields_data()
    {
        const QString invalid = QStringLiteral("An IPv4 address is needed, such as 192.0.2.10.");
        const QString portRange = QStringLiteral("The port must be a number from 1 to 65535.");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("addressReason");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("portStyle");
        QTest::addColumn<QString>("portReason");
        QTest::newRow("both good") << "198.51.100.1" << QString() << "8888"
                                   << "color : black" << QString();
        QTest::newRow("empty address") << ""
                                       << "Enter the address of the proxy server."
                                       << "1"
                                       << "color : black" << QString();
        QTest::newRow("partly typed") << "198.51." << invalid << "65535"
                                      << "color : black" << QString();
        QTest::newRow("group above 255") << "198.51.100.256" << invalid << "0"
                                         << "color : red" << portRange;
        QTest::newRow("port above the range") << "10.0.0.1" << QString() << "65536"
                                              << "color : red" << portRange;
        QTest::newRow("port 70000") << "10.0.0.1" << QString() << "70000"
                                    << "color : red" << portRange;
        QTest::newRow("empty port") << "10.0.0.1" << QString() << ""
                                    << "color : red" << portRange;
    }

    // A refused custom proxy field says why on a line of its own.
    void proxyFields()
    {
        QFETCH(QString, address);
        QFETCH(QString, addressReason);
        QFETCH(QString, port);
        QFETCH(QString, portStyle);
        QFETCH(QString, portReason);
        const auto dialog = m_world->open();
        control<QRadioButton>(*dialog, "proxySettingsCustom")->setChecked(true);
        QVERIFY(control<QWidget>(*dialog, "proxySettingsCustomValues")->isEnabled());
        QVERIFY(!control<QWidget>(*dialog, "proxySettingsStealthValues")->isEnabled());
        // A valid address is set first, so setting the row's address is always a change and the
        // check runs, even for "".
        control<IpAddressEdit>(*dialog, "proxyAddress")->setText(QStringLiteral("1.2.3.4"));
        control<IpAddressEdit>(*dialog, "proxyAddress")->setText(address);
        QLabel *addressCheck = control<QLabel>(*dialog, "proxyAddressCheck");
        QCOMPARE(addressCheck->isHidden(), addressReason.isEmpty());
        if (!addressReason.isEmpty())
            QCOMPARE(addressCheck->text(), addressReason);
        control<QLineEdit>(*dialog, "proxyPort")->setText(port);
        QCOMPARE(control<QLineEdit>(*dialog, "proxyPort")->styleSheet(), portStyle);
        QLabel *portCheck = control<QLabel>(*dialog, "proxyPortCheck");
        QCOMPARE(portCheck->isHidden(), portReason.isEmpty());
        QCOMPARE(portCheck->text(), portReason);

        // Another kind of proxy needs neither field: nothing is refused.
        control<QRadioButton>(*dialog, "proxySettingsDirect")->setChecked(true);
        QVERIFY(portCheck->isHidden());
        QCOMPARE(addressCheck->isHidden(), addressReason.isEmpty() || address.isEmpty());
    }

    // A host name typed as the proxy's address loses its letters as they are
    // typed: the line says at once that an IPv4 address is needed.
    void proxyHostNameTyped()
    {
        const auto dialog = m_world->open();
        control<QRadioButton>(*dialog, "proxySettingsCustom")->setChecked(true);
        auto *address = control<IpAddressEdit>(*dialog, "proxyAddress");
        address->clear();
        QTest::keyClicks(address, QStringLiteral("proxy.example"));
        // Only the dot is taken; every letter is dropped as it is typed.
        QCOMPARE(address->text(), QStringLiteral("."));
        const QLabel *check = control<QLabel>(*dialog, "proxyAddressCheck");
        QVERIFY(!check->isHidden());
        QVERIFY2(check->text().startsWith("An IPv4 address is needed"), qPrintable(check->text()));
        QVERIFY(!SettingsDialogWorld::button(*dialog, QDialogButtonBox::Save)->isEnabled());
        // A whole address hides the line again.
        address->setText(QStringLiteral("198.51.100.1"));
        QVERIFY(check->isHidden());
    }

    // A blank typed around the proxy's address is refused, and the address
    // stands: no refusal is said under it, and Save stores it.
    void proxyAddressTypedWithBlanks()
    {
        const auto dialog = m_world->open();
        control<QRadioButton>(*dialog, "proxySettingsCustom")->setChecked(true);
        // A valid port, so only the address decides whether Save is enabled.
        control<QLineEdit>(*dialog, "proxyPort")->setText(QStringLiteral("8080"));
        auto *address = control<IpAddressEdit>(*dialog, "proxyAddress");
        address->clear();
        QTest::keyClicks(address, QStringLiteral(" 198.51.100.8 "));
        // The blanks are dropped as typed, and the stored address has none.
        QCOMPARE(address->text(), QStringLiteral("198.51.100.8"));
        QVERIFY(control<QLabel>(*dialog, "proxyAddressCheck")->isHidden());
        QVERIFY(SettingsDialogWorld::button(*dialog, QDialogButtonBox::Save)->isEnabled());
        SettingsDialogWorld::press(*dialog, QDialogButtonBox::Save);
        QCOMPARE(Settings().getProxyAddress(), QStringLiteral("198.51.100.8"));
    }

    void forgetCredentials_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("forgotten");
        QTest::newRow("OK") << "ok" << true;
        QTest::newRow("Cancel") << "cancel" << false;
    }

    // Forgetting the credentials acts at once, a cancelled dialog or not.
    void forgetCredentials()
    {
        QFETCH(QString, answer);
        QFETCH(bool, forgotten);
        // Credentials are stored before opening, so the forget button starts enabled.
        Settings().rememberCredentials(QStringLiteral("alice"), QStringLiteral("s3cret"));
        const auto dialog = m_world->open();
        QVERIFY(control<QPushButton>(*dialog, "forgetCredentials")->isEnabled());
        m_world->boxes->answerWith({answer});
        control<QPushButton>(*dialog, "forgetCredentials")->click();
        QCOMPARE(m_world->boxes->shown.first().text, QStringLiteral("Deleting username and password!"));
        // Gone, they cannot be forgotten again.
        QCOMPARE(control<QPushButton>(*dialog, "forgetCredentials")->isEnabled(), !forgotten);
        SettingsDialogWorld::press(*dialog, QDialogButtonBox::Cancel);
        // The dialog is cancelled, yet with "ok" the credentials are already gone.
        QCOMPARE(Settings().remembersCredentials(), !forgotten);
    }

    void dependentBoxes()
    {
        {
            // Both switches start off, so their dependent controls start disabled.
            Settings settings;
            settings.setInternetKillSwitch(false);
            settings.setSeamlessReconnect(false);
        }
        const auto dialog = m_world->open();
        QCheckBox *killSwitch = control<QCheckBox>(*dialog, "internetKillSwitch");
        QVERIFY(!control<QPushButton>(*dialog, "internetKillSwitchShowDialogButton")->isEnabled());
        QVERIFY(!control<QCheckBox>(*dialog, "removeIKSonClose")->isEnabled());
        killSwitch->setChecked(true);
        QVERIFY(control<QPushButton>(*dialog, "internetKillSwitchShowDialogButton")->isEnabled());
        QVERIFY(control<QCheckBox>(*dialog, "removeIKSonClose")->isEnabled());

        QCheckBox *seamless = control<QCheckBox>(*dialog, "seamlessReconnect");
        QVERIFY(!control<QCheckBox>(*dialog, "blockInternetWhenNotConnected")->isEnabled());
        // Seamless reconnect enables the box that blocks internet while not connected.
        seamless->click();
        QVERIFY(control<QCheckBox>(*dialog, "blockInternetWhenNotConnected")->isEnabled());

        // Without a system tray the tray choices stay locked.
        QVERIFY(!control<QCheckBox>(*dialog, "enableTrayIcon")->isEnabled());
        QCOMPARE(control<QCheckBox>(*dialog, "enableTrayIcon")->toolTip(),
                 QStringLiteral("System tray is not available on your platform."));
        QVERIFY(!control<QCheckBox>(*dialog, "startMinimized")->isEnabled());
    }

    void killSwitchSaysWhatItCovers_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QStringList>("stored");
        // Checked in the interfaces dialog, when it is opened.
        QTest::addColumn<std::optional<QStringList>>("chosen");
        // The "only" message lists the interfaces joined by ", " in the order chosen; with the
        // switch off nothing is said. The last row has Wi-Fi stored but unchecked in the dialog,
        // which gives the "none" message.
        QTest::addColumn<QString>("said");
        const QString none = QStringLiteral("No interface is selected: the kill switch takes nothing down. Select the "
                                            "interfaces to take down when the VPN connection drops.");
        const QString only = QStringLiteral("The kill switch takes down only %1 when the VPN connection drops; other "
                                            "interfaces, and those connected later, still carry traffic outside the "
                                            "VPN.");
        const std::optional<QStringList> notOpened;
        QTest::newRow("off") << false << QStringList {"Wi-Fi"} << notOpened << QString();
        QTest::newRow("on, none chosen") << true << QStringList() << notOpened << none;
        QTest::newRow("on, two chosen") << true << QStringList {"Wi-Fi", "Ethernet"} << notOpened
                                        << only.arg("Wi-Fi, Ethernet");
        QTest::newRow("on, one chosen in the dialog")
            << true << QStringList() << std::optional<QStringList>(QStringList {"Ethernet"}) << only.arg("Ethernet");
        QTest::newRow("on, all unchecked in the dialog")
            << true << QStringList {"Wi-Fi"} << std::optional<QStringList>(QStringList()) << none;
    }
    // Where the kill switch is switched on, the form says which interfaces it
    // takes down, and that it takes none down when none is chosen.
    void killSwitchSaysWhatItCovers()
    {
        QFETCH(bool, on);
        QFETCH(QStringList, stored);
        QFETCH(std::optional<QStringList>, chosen);
        QFETCH(QString, said);
        {
            Settings settings;
            settings.setInternetKillSwitch(on);
            // Each call adds one interface to the stored choice.
            for (const QString &name : stored)
                settings.setInternetKillSwitchInterface(NetworkInterface(name));
        }
        const auto dialog = m_world->open();
        const QLabel *coverage = control<QLabel>(*dialog, "internetKillSwitchCoverage");
        if (chosen) {
            // The answer checks exactly the rows named in the copied list, then clicks Ok.
            m_world->boxes->answers << [checked = *chosen](QDialog &chooser) {
                QListWidget *list = chooser.findChild<QListWidget *>(QStringLiteral("internetKillSwitchInterfaces"));
                for (int i = 0; i < list->count(); ++i)
                    list->item(i)->setCheckState(checked.contains(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
                chooser.findChild<QPushButton *>(QStringLiteral("okButton"))->click();
            };
            control<QPushButton>(*dialog, "internetKillSwitchShowDialogButton")->click();
        }
        QCOMPARE(coverage->isHidden(), said.isEmpty());
        if (!said.isEmpty())
            QCOMPARE(coverage->text(), said);
        // Switched the other way, it shows or goes with the switch.
        control<QCheckBox>(*dialog, "internetKillSwitch")->setChecked(!on);
        // After switching to the opposite state, the line is hidden exactly when the switch is now
        // off.
        QCOMPARE(coverage->isHidden(), on);
        SettingsDialogWorld::press(*dialog, QDialogButtonBox::Cancel);
    }

    void dnsButtons_data()
    {
        QTest::addColumn<bool>("connectionActive");
        QTest::newRow("no connection") << false;
        QTest::newRow("connection starts or runs") << true;
    }

    void dnsButtons()
    {
        QFETCH(bool, connectionActive);
        m_world->connectionActive = connectionActive;
        const auto dialog = m_world->open();
        // Both buttons are off while a connection starts or runs.
        QCOMPARE(control<QPushButton>(*dialog, "setSystemDNSButton")->isEnabled(), !connectionActive);
        QCOMPARE(control<QPushButton>(*dialog, "refreshDNSCacheNow")->isEnabled(), !connectionActive);
    }

    // The chosen name servers go to the backend; the dialog writes nothing.
    void setSystemNameServers()
    {
        const auto dialog = m_world->open();
        m_world->boxes->answers << [](QDialog &chooser) {
            QComboBox *servers = chooser.findChild<QComboBox *>(QStringLiteral("nameServerComboBox"));
            servers->setCurrentText(QStringLiteral("Quad9"));
            chooser.findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        };
        control<QPushButton>(*dialog, "setSystemDNSButton")->click();
        // One recorded backend call, naming the chosen server and its address.
        QCOMPARE(m_world->backend.callsOf(QStringLiteral("setSystemNameServers")),
                 QStringList {"setSystemNameServers Quad9 [9.9.9.9]"});
    }

    void dnsActionLists_data()
    {
        QTest::addColumn<int>("customEntries");
        QTest::newRow("built-in entries only") << 0;
        QTest::newRow("two custom entries") << 2;
    }

    // None, then every entry; after connecting also the three server-side choices.
    void dnsActionLists()
    {
        QFETCH(int, customEntries);
        DnsList custom;
        for (int i = 0; i < customEntries; ++i)
            custom << DnsListEntry(QStringLiteral("Entry %1").arg(i),
                                   QHostAddress(QStringLiteral("10.0.0.%1").arg(i + 1)), QHostAddress(), true);
        // The entries are read back from the store, so the check uses what the store returns.
        Settings().setCustomDNS(custom);
        const DnsList list = Settings().getCustomDNS();
        const auto dialog = m_world->open();
        for (const char *name : {"onStartDnsComboBox", "beforeConnectDnsComboBox", "afterConnectDnsComboBox"}) {
            QComboBox *combo = control<QComboBox>(*dialog, name);
            const bool after = QByteArray(name).startsWith("after");
            // With two custom entries, the on-start and before-connect lists hold 1 + 2 = 3 items
            // and the after-connect list holds 4 + 2 = 6.
            QCOMPARE(combo->count(), (after ? 4 : 1) + list.size());
            QCOMPARE(combo->itemText(0), QStringLiteral("None"));
            if (after)
                QCOMPARE((QStringList {combo->itemText(1), combo->itemText(2), combo->itemText(3)}),
                         (QStringList {"Pushed DNS", "VPN DNS", "Ad Blocking DNS"}));
            // Custom entries follow the built-in rows, compared by their action data.
            const int first = after ? 4 : 1;
            for (int i = 0; i < list.size(); ++i)
                QCOMPARE(combo->itemData(first + i).value<DnsPreferenceAction>(),
                         DnsPreferenceAction::getDnsPreferenceActionCustom(list.at(i)));
        }
    }

    // An entry named like a built-in action stays chosen through a rebuild of
    // the lists (the edit dialog cancelled) and is saved as itself.
    void customEntryNamedLikeABuiltInAction()
    {
        // Its name equals the built-in "VPN DNS" row, so only the item data tells the two apart.
        const DnsListEntry vpn(QStringLiteral("VPN DNS"), QHostAddress(QStringLiteral("10.0.0.4")), QHostAddress(),
                               true);
        const DnsPreferenceAction custom = DnsPreferenceAction::getDnsPreferenceActionCustom(vpn);
        {
            Settings settings;
            settings.setCustomDNS(DnsList({vpn}));
            settings.setDnsPreferenceActionAfterConnect(custom);
        }
        const auto dialog = m_world->open();
        QComboBox *after = control<QComboBox>(*dialog, "afterConnectDnsComboBox");
        QCOMPARE(after->currentData().value<DnsPreferenceAction>(), custom);
        // Rejecting the edit dialog still makes the lists rebuild, and the custom entry must stay
        // chosen.
        m_world->boxes->answerWith({"reject"});
        control<QPushButton>(*dialog, "dnsListWidget")->click();
        QCOMPARE(m_world->boxes->shown.size(), 1);
        QCOMPARE(after->currentData().value<DnsPreferenceAction>(), custom);
        SettingsDialogWorld::press(*dialog, QDialogButtonBox::Save);
        QCOMPARE(Settings().getDnsPreferenceActionAfterConnect(), custom);
    }

    // A refusal line in the dedicated-IP dialog has its room from the start:
    // the dialog keeps its size and Ok its place whatever is typed.
    void dedicatedIpDialogKeepsItsSize()
    {
        const auto dialog = m_world->open();
        QStringList changes;
        m_world->boxes->answers << [&changes](QDialog &entry) {
            // Waits until the entry dialog is shown, so the geometries compared are the ones laid
            // out on screen.
            QVERIFY(QTest::qWaitForWindowExposed(&entry));
            auto *address = entry.findChild<QLineEdit *>(QStringLiteral("serverSitesDedicatedIpAddress"));
            auto *ok = entry.findChild<QPushButton *>(QStringLiteral("okButton"));
            const QRect opened = entry.geometry();
            const QRect okOpened = ok->geometry();
            // A partial, an empty, a whole and a refused address, each with or without a refusal
            // line.
            for (const char *typed : {"203.113.200.", "", "203.113.200.254", "not an address"}) {
                address->setText(QLatin1String(typed));
                // Lets the layout react to the new text before the geometries are compared.
                QCoreApplication::processEvents();
                if (entry.geometry() != opened || ok->geometry() != okOpened)
                    changes << QStringLiteral("\"%1\": dialog %2x%3, Ok at %4")
                                   .arg(QLatin1String(typed))
                                   .arg(entry.width())
                                   .arg(entry.height())
                                   .arg(ok->y());
            }
            // Rejecting closes the entry dialog, so the click below returns.
            entry.reject();
        };
        control<QPushButton>(*dialog, "serverSitesDedicatedIpAdd")->click();
        QCOMPARE(m_world->boxes->shown.size(), 1);
        // On failure, the message lists each typed text with the size and Ok position it caused.
        QVERIFY2(changes.isEmpty(), qPrintable(changes.join(QStringLiteral(", "))));
    }

    void cleanDnsCache_data()
    {
        QTest::addColumn<bool>("removable");
        QTest::newRow("removed") << true;
        QTest::newRow("cannot be removed") << false;
    }

    // The cache goes at once; a failure is reported, and the button is off either way.
    void cleanDnsCache()
    {
        QFETCH(bool, removable);
        // The dialog removes this file; its folder is created so the file can be written.
        const QString cache = DnsJson::getLocalDnsjsonFileInfo().absoluteFilePath();
        QDir().mkpath(QFileInfo(cache).path());
        if (removable) {
            QVERIFY(writeFile(cache, "{}"));
        } else {
            // A directory in its place, with something inside, is not removed as a file.
            QVERIFY(QDir().mkpath(cache + QStringLiteral("/inside")));
        }
        const auto dialog = m_world->open();
        QPushButton *clean = control<QPushButton>(*dialog, "cleanDNSCache");
        QVERIFY(clean->isEnabled());
        clean->click();
        QCOMPARE(QFileInfo::exists(cache), !removable);
        // A warning box is shown only when the removal fails.
        QCOMPARE(m_world->boxes->shown.size(), removable ? 0 : 1);
        if (!removable) {
            QCOMPARE(m_world->boxes->shown.first().text, QStringLiteral("Local DNS cache could not be deleted."));
            QCOMPARE(m_world->boxes->shown.first().icon, QMessageBox::Warning);
            // The directory is removed, so later tests start without it.
            QDir(cache).removeRecursively();
        }
        // The button turns off whether or not the removal worked.
        QVERIFY(!clean->isEnabled());
    }

    // Host routes to the name servers exist only while the look-ups run.
    void refreshDnsCacheProtectsTheNameServers()
    {
        // One name server is known to os; protectHost and releaseHost are recorded for it.
        m_world->os.currentServers = {QHostAddress(QStringLiteral("192.0.2.53"))};
        const auto dialog = m_world->open();
        // The progress dialog ends by itself: there is no catalogue to look up.
        m_world->boxes->answers << AnsweringMessageBoxFactory::leave();
        control<QPushButton>(*dialog, "refreshDNSCacheNow")->click();
        // The host route is asked for at once on the click; its release comes later, so
        // QTRY_COMPARE waits for it.
        QCOMPARE(m_world->os.callsOf(QStringLiteral("protectHost")), QStringList {"protectHost 192.0.2.53"});
        QTRY_COMPARE(m_world->os.callsOf(QStringLiteral("releaseHost")), QStringList {"releaseHost 192.0.2.53"});
        // The release is recorded after the protection in the same call list.
        QVERIFY(m_world->os.calls.indexOf(QStringLiteral("protectHost 192.0.2.53"))
                < m_world->os.calls.indexOf(QStringLiteral("releaseHost 192.0.2.53")));
    }

    // Only non-hidden files directly in the folder are counted: "two logs" gives 1500 + 700 =
    // 2200, without the 9000-byte file in sub. Clean needs some non-hidden entry, so a subfolder
    // alone enables it and a lone hidden file does not.
    void logFolder_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("cleanEnabled");
        QTest::addColumn<quint64>("bytes");
        QTest::newRow("missing: created") << "missing" << false << quint64(0);
        QTest::newRow("empty") << "empty" << false << quint64(0);
        QTest::newRow("only a subfolder") << "subfolder" << true << quint64(0);
        QTest::newRow("two logs") << "files" << true << quint64(1500 + 700);
        QTest::newRow("only a hidden file") << "hidden" << false << quint64(0);
        QTest::newRow("a log beside a hidden file") << "log and hidden" << true << quint64(1500);
    }

    void logFolder()
    {
        QFETCH(QString, content);
        QFETCH(bool, cleanEnabled);
        QFETCH(quint64, bytes);
        QDir folder(logFolderPath());
        // Each row starts with no folder at all, then builds only what it names.
        folder.removeRecursively();
        if (content != QLatin1String("missing"))
            QVERIFY(folder.mkpath(QStringLiteral(".")));
        if (content == QLatin1String("subfolder"))
            QVERIFY(folder.mkpath(QStringLiteral("old")));
        if (content == QLatin1String("files")) {
            QVERIFY(writeFile(folder.filePath(QStringLiteral("log_0.txt")), QByteArray(1500, 'a')));
            QVERIFY(writeFile(folder.filePath(QStringLiteral("log_1.txt")), QByteArray(700, 'b')));
            QVERIFY(folder.mkpath(QStringLiteral("sub")));
            QVERIFY(writeFile(folder.filePath(QStringLiteral("sub/big.txt")), QByteArray(9000, 'c')));
        }
        if (content.contains(QLatin1String("hidden")))
            QVERIFY(writeFile(folder.filePath(QStringLiteral(".DS_Store")), QByteArray(6148, 'h')));
        if (content == QLatin1String("log and hidden"))
            QVERIFY(writeFile(folder.filePath(QStringLiteral("log_0.txt")), QByteArray(1500, 'a')));
        const auto dialog = m_world->open();
        // Opening the dialog creates a missing log folder.
        QVERIFY(QFileInfo(logFolderPath()).isDir());
        QCOMPARE(control<QLineEdit>(*dialog, "logFolderPathLineEdit")->text(), logFolderPath());
        QVERIFY(control<QLineEdit>(*dialog, "logFolderPathLineEdit")->isReadOnly());
        QCOMPARE(control<QPushButton>(*dialog, "cleanLogFolderButton")->isEnabled(), cleanEnabled);
        QCOMPARE(control<QLabel>(*dialog, "logFolderSizeBytes")->text(),
                 AbstractMessageHandler::humanReadableByte(bytes));

        // A log written while the dialog is open shows after Refresh.
        QVERIFY(writeFile(folder.filePath(QStringLiteral("log_4.txt")), QByteArray(100, 'd')));
        control<QPushButton>(*dialog, "logFolderSizeRefreshButton")->click();
        QCOMPARE(control<QLabel>(*dialog, "logFolderSizeBytes")->text(),
                 AbstractMessageHandler::humanReadableByte(bytes + 100));
        QVERIFY(control<QPushButton>(*dialog, "cleanLogFolderButton")->isEnabled());
    }

    void cleanLogFolder_data()
    {
        QTest::addColumn<bool>("removable");
        QTest::newRow("all removed") << true;
        QTest::newRow("one cannot be removed") << false;
    }

    void cleanLogFolder()
    {
        QFETCH(bool, removable);
        QDir folder(logFolderPath());
        folder.removeRecursively();
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        // Two logs of 300 and 200 bytes.
        QVERIFY(writeFile(folder.filePath(QStringLiteral("log_0.txt")), QByteArray(300, 'a')));
        const QString stuck = folder.filePath(QStringLiteral("log_1.txt"));
        QVERIFY(writeFile(stuck, QByteArray(200, 'b')));
        // An immutable log_1 cannot be deleted, even by root; without chattr support the row is
        // skipped.
        if (!removable && !setImmutable(stuck, true))
            QSKIP("the file system cannot make a file undeletable (chattr)");
        const auto dialog = m_world->open();
        control<QPushButton>(*dialog, "cleanLogFolderButton")->click();
        // The flag is cleared before any check, so a failing check cannot leave an undeletable
        // file behind.
        if (!removable)
            QVERIFY(setImmutable(stuck, false));
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("log_0.txt"))));
        QCOMPARE(m_world->boxes->shown.size(), removable ? 0 : 1);
        if (!removable)
            QCOMPARE(m_world->boxes->shown.first().text, QStringLiteral("Some log file could not be deleted."));
        // After the clean, 0 bytes remain, or the 200 of the file that could not be deleted.
        QCOMPARE(control<QLabel>(*dialog, "logFolderSizeBytes")->text(),
                 AbstractMessageHandler::humanReadableByte(removable ? 0 : 200));
        // Clean stays enabled while a file remains.
        QCOMPARE(control<QPushButton>(*dialog, "cleanLogFolderButton")->isEnabled(), !removable);
        folder.removeRecursively();
    }

    void showLog()
    {
        // With the file handler chosen, Show Log starts enabled.
        Settings().setLogHandlerOption(LogHandlerOption::FileHandler());
        const auto dialog = m_world->open();
        QPushButton *show = control<QPushButton>(*dialog, "showLogButton");
        QVERIFY(show->isEnabled());
        // "reject" closes the log dialog at once; its class name is recorded.
        m_world->boxes->answerWith({"reject"});
        show->click();
        QCOMPARE(m_world->boxes->shown.size(), 1);
        QCOMPARE(m_world->boxes->shown.first().className, QStringLiteral("LogDialog"));
    }
};

// Builds the main that creates the application object and runs each private slot, with init and
// cleanup around each.
QTEST_MAIN(TestSettingsActions)
#include "tst_settingsactions.moc"
