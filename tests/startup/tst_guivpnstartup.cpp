/*
 * Exercises GuiVpnStartup against a recording backend, a recording OS layer and a message-box
 * factory that records each box and plays scripted answers. startVPN is checked for refreshing the
 * parameters and handing them with the credentials to the backend. onVpnStartupResult is checked
 * for which questions a failed-checks result asks, in what order, and what each answer leads to: a
 * restart with changed parameters, stored Settings values or a driver reinstall. Answers come back
 * through callbacks, so each check waits on a shared optional until the callback fills it. Before
 * each test, init replaces the global factory and clears every recording; cleanup clears the
 * global factory again.
 */
#include "gui/GuiVpnStartup.h"

#include "core/VpnStartupResult.h"
#include "prefs/Settings.h"

#include "AnsweringMessageBoxFactory.h"
#include "CheckedParameters.h"
#include "LogCapture.h"
#include "RecordingOsAbstraction.h"
#include "RecordingVpnBackend.h"

#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTest>

#include <optional>

namespace {

// Result flags are bit values combined with |; with ROUTING | IKS | TUNTAP the expected dialogs
// run routing, then iks, then tuntap.
const unsigned char ROUTING = VpnStartupResult::ROUTING_TABLE_MANAGER_PROGRAM_CHECK_FAILED;
const unsigned char IKS = VpnStartupResult::IKS_SETTINGS_ASK;
const unsigned char TUNTAP = VpnStartupResult::TUNTAP_PROBLEM_DETECTED;

const QString UNCHANGED = QStringLiteral("iks=0 route=1 tuntap=1");

// The dialog a recorded box stands for.
QString dialogName(const RecordingMessageBoxFactory::Shown &shown)
{
    // Boxes are told apart by their main text alone, so a change to one of these constants changes
    // which name a box gets.
    if (shown.text == GuiVpnStartup::ROUTING_TEXT)
        return QStringLiteral("routing");
    if (shown.text == GuiVpnStartup::IKS_TEXT)
        return QStringLiteral("iks");
    if (shown.text == GuiVpnStartup::TUNTAP_TEXT)
        return QStringLiteral("tuntap");
    // An unmatched box keeps its text in the name, so a failed comparison shows what was actually
    // displayed.
    return QStringLiteral("unknown: ") + shown.text;
}

} // namespace

// Every test builds its own GuiVpnStartup over the shared recording backend and OS layer and a
// fresh Settings, so the recordings must be cleared between tests.
class TestGuiVpnStartup : public QObject
{
    Q_OBJECT

    QSharedPointer<AnsweringMessageBoxFactory> m_factory;
    // Recreated in init, so refreshCount and describe() start from the untouched state in every
    // test.
    QSharedPointer<CheckedParameters> m_params;
    RecordingVpnBackend m_backend;
    RecordingOsAbstraction m_os;
    // Context object handed to GuiVpnStartup when no parent window is given; it lives as long as
    // the test object.
    QObject m_receiver;

    // Names come out in the order the boxes were shown, which is what the dialogs column compares
    // against.
    QStringList shownDialogs() const
    {
        QStringList names;
        for (const RecordingMessageBoxFactory::Shown &shown : m_factory->shown)
            names.append(dialogName(shown));
        return names;
    }

    // The message "checks" is fixed; only the type and the flag bits vary between rows.
    VpnStartupResult result(VpnStartupResult::ResultType type, unsigned char flags) const
    {
        return VpnStartupResult(m_params, type, QStringLiteral("checks"), flags);
    }

    // The answers come as signals: a box closed by its frame a turn later.
    template<typename T>
    static T waitedFor(const QSharedPointer<std::optional<T>> &answer)
    {
        // An answer that is already there skips the wait; otherwise the event loop spins until
        // qWaitFor times out, because a box can be closed by its frame a turn later.
        if (!answer->has_value() && !QTest::qWaitFor([answer] { return answer->has_value(); }))
            qWarning("No answer came");
        // If nothing arrived, a default T is returned (false, or 0) and a warning is logged, so a
        // lost callback becomes a failed comparison rather than a hang.
        return answer->value_or(T());
    }

    // Whether a connection is under way once the questions of the result are answered.
    bool underWayAfter(GuiVpnStartup &startup, QWidget *parent, const VpnStartupResult &given, const QString &user,
                       const QString &password)
    {
        // The empty optional tells "no answer yet" apart from false, and the callback holds its
        // own reference, so a late call still has somewhere to write.
        const auto underWay = QSharedPointer<std::optional<bool>>::create();
        // The parent window doubles as the context object when there is one; otherwise m_receiver
        // is used.
        startup.onVpnStartupResult(parent, parent ? static_cast<QObject *>(parent) : &m_receiver, given, user, password,
                                   [underWay](bool running) { *underWay = running; });
        return waitedFor(underWay);
    }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(vpnbackend);
        // Own organization and application names keep this test's QSettings store apart, so the
        // clear() in init wipes only that store.
        QCoreApplication::setOrganizationName(QStringLiteral("OrvalVPN-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_guivpnstartup"));
    }

    void init()
    {
        // Each test and data row starts from default settings, so stored decisions cannot leak
        // from one row into the next.
        QSettings().clear();
        m_factory.reset(new AnsweringMessageBoxFactory);
        MessageBoxFactory::setInstance(m_factory);
        m_params.reset(new CheckedParameters);
        m_backend.starts.clear();
        m_os.calls.clear();
    }

    // Only the global instance is reset here; m_factory itself is replaced by the next init.
    void cleanup() { MessageBoxFactory::setInstance({}); }

    void startRefreshesTheSiteThenStarts()
    {
        Settings settings;
        GuiVpnStartup startup(m_backend, settings, m_os);
        startup.startVPN(m_params, QStringLiteral("alice"), QStringLiteral("secret"));

        QCOMPARE(m_params->refreshCount, 1);
        QCOMPARE(m_backend.starts.size(), 1);
        QCOMPARE(m_backend.starts[0].parameters, m_params.staticCast<ConnectionParameters>());
        QCOMPARE(m_backend.starts[0].user, QStringLiteral("alice"));
        QCOMPARE(m_backend.starts[0].password, QStringLiteral("secret"));
        QVERIFY(m_factory->shown.isEmpty());
    }

    void startWithoutParametersStartsNothing()
    {
        Settings settings;
        GuiVpnStartup startup(m_backend, settings, m_os);
        // Null parameters start nothing at all.
        startup.startVPN(QSharedPointer<ConnectionParameters>(), QString(), QString());
        QVERIFY(m_backend.starts.isEmpty());
    }

    // Only a failed-checks result asks anything; the flags of the others are ignored.
    void resultsWithoutQuestions_data()
    {
        // Every row passes all three flag bits, so an empty shown list proves those flags were
        // ignored.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<bool>("warned");
        QTest::newRow("aborted") << 0 << false << false;
        QTest::newRow("started") << 2 << true << false;
        QTest::newRow("unknown type") << 7 << false << true;
        QTest::newRow("negative type") << -1 << false << true;
    }

    void resultsWithoutQuestions()
    {
        QFETCH(int, type);
        QFETCH(bool, expected);
        QFETCH(bool, warned);
        Settings settings;
        GuiVpnStartup startup(m_backend, settings, m_os);
        LogCapture log;
        // The type is cast straight from the row's int, so values outside the enum also reach
        // onVpnStartupResult.
        const bool running =
            underWayAfter(startup, nullptr,
                          result(static_cast<VpnStartupResult::ResultType>(type), ROUTING | IKS | TUNTAP), "u", "p");

        QCOMPARE(running, expected);
        QVERIFY(m_factory->shown.isEmpty());
        QVERIFY(m_backend.starts.isEmpty());
        // Only the rows marked warned expect this exact warning line in the captured log.
        QCOMPARE(LogCapture::lines().contains(QStringLiteral("Warning: unknown VpnStartupResult Type")), warned);
    }

    void failedChecks_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("checkTunTapBefore");
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("restart"); // the parameters started again; empty: no start
        QTest::addColumn<int>("storedIks");
        QTest::addColumn<bool>("storedCheckTunTap");
        QTest::addColumn<int>("reinstalls");

        // Single-name lists that concatenate in display order, e.g. r + i + t for all three
        // questions.
        const QStringList r {"routing"}, i {"iks"}, t {"tuntap"};
        // A failed-checks result with no flag asks nothing and still restarts with unchanged
        // parameters.
        QTest::newRow("no flag: restart unchanged")
            << 0 << QStringList() << true << QStringList() << true << UNCHANGED << 0 << true << 0;
        QTest::newRow("routing: yes") << int(ROUTING) << QStringList {"yes"} << true << r << true
                                      << "iks=0 route=0 tuntap=1" << 0 << true << 0;
        QTest::newRow("routing: no") << int(ROUTING) << QStringList {"no"} << true << r << false << QString() << 0
                                     << true << 0;
        QTest::newRow("routing: closed") << int(ROUTING) << QStringList {"close"} << true << r << false << QString()
                                         << 0 << true << 0;
        QTest::newRow("iks: yes, not saved")
            << int(IKS) << QStringList {"yes"} << true << i << true << "iks=1 route=1 tuntap=1" << 0 << true << 0;
        QTest::newRow("iks: yes, saved") << int(IKS) << QStringList {"tick yes"} << true << i << true
                                         << "iks=1 route=1 tuntap=1" << 1 << true << 0;
        QTest::newRow("iks: no, saved") << int(IKS) << QStringList {"tick no"} << true << i << true
                                        << "iks=2 route=1 tuntap=1" << 2 << true << 0;
        QTest::newRow("iks: cancel, ticked")
            << int(IKS) << QStringList {"tick cancel"} << true << i << false << QString() << 0 << true << 0;
        QTest::newRow("iks: closed, ticked")
            << int(IKS) << QStringList {"tick close"} << true << i << false << QString() << 0 << true << 0;
        QTest::newRow("tuntap: yes reinstalls")
            << int(TUNTAP) << QStringList {"yes"} << true << t << true << UNCHANGED << 0 << true << 1;
        // A Yes to the driver question turns the stored check on even when it was off before.
        QTest::newRow("tuntap: yes, unticked, switches the check on")
            << int(TUNTAP) << QStringList {"yes"} << false << t << true << UNCHANGED << 0 << true << 1;
        QTest::newRow("tuntap: no, ticked") << int(TUNTAP) << QStringList {"tick no"} << true << t << true
                                            << "iks=0 route=1 tuntap=0" << 0 << false << 0;
        QTest::newRow("tuntap: cancel, ticked")
            << int(TUNTAP) << QStringList {"tick cancel"} << true << t << false << QString() << 0 << false << 0;
        QTest::newRow("tuntap: closed") << int(TUNTAP) << QStringList {"close"} << false << t << false << QString() << 0
                                        << true << 0;
        // Worked case: Yes to routing gives route=0, a saved No to the interfaces gives iks=2 and
        // stores 2, a saved Yes to the driver reinstalls once and stores the check as off.
        QTest::newRow("all: every answer lets it go on")
            << int(ROUTING | IKS | TUNTAP) << QStringList {"yes", "tick no", "tick yes"} << true << (r + i + t) << true
            << "iks=2 route=0 tuntap=0" << 2 << false << 1;
        // Declining routing ends the chain at once: no more boxes, no start.
        QTest::newRow("all: routing declined asks nothing more")
            << int(ROUTING | IKS | TUNTAP) << QStringList {"no"} << true << r << false << QString() << 0 << true << 0;
        QTest::newRow("all: iks cancelled skips the driver dialog")
            << int(ROUTING | IKS | TUNTAP) << QStringList {"yes", "cancel"} << true << (r + i) << false << QString()
            << 0 << true << 0;
        // The interface decision saved by the first answer stays stored although the driver dialog
        // then ends the start.
        QTest::newRow("iks saved, then driver cancelled: the saved decision stays")
            << int(IKS | TUNTAP) << QStringList {"tick yes", "cancel"} << true << (i + t) << false << QString() << 1
            << true << 0;
    }

    void failedChecks()
    {
        QFETCH(int, flags);
        QFETCH(QStringList, answers);
        QFETCH(bool, checkTunTapBefore);
        QFETCH(QStringList, dialogs);
        QFETCH(bool, expected);
        QFETCH(QString, restart);
        QFETCH(int, storedIks);
        QFETCH(bool, storedCheckTunTap);
        QFETCH(int, reinstalls);

        Settings settings;
        settings.setCheckTunTapOnConnect(checkTunTapBefore);
        // Answers are consumed one per box in display order.
        m_factory->answerWith(answers);
        GuiVpnStartup startup(m_backend, settings, m_os);
        const bool running = underWayAfter(
            startup, nullptr, result(VpnStartupResult::PRELIMINARY_CHECKS_FAILED, static_cast<unsigned char>(flags)),
            QStringLiteral("bob"), QStringLiteral("pw2"));

        QCOMPARE(running, expected);
        QCOMPARE(shownDialogs(), dialogs);
        // An empty restart column means the backend must not be started.
        QCOMPARE(m_backend.starts.size(), restart.isEmpty() ? 0 : 1);
        if (!restart.isEmpty()) {
            const auto started = m_backend.starts[0].parameters.dynamicCast<CheckedParameters>();
            QVERIFY(started);
            QCOMPARE(started->describe(), restart);
            // The restart goes straight to the backend with the credentials given now.
            QCOMPARE(started->refreshCount, 0);
            QCOMPARE(m_backend.starts[0].user, QStringLiteral("bob"));
            QCOMPARE(m_backend.starts[0].password, QStringLiteral("pw2"));
        }
        // The original parameters are never changed by any answer and never refreshed.
        QCOMPARE(m_params->describe(), UNCHANGED);
        QCOMPARE(m_params->refreshCount, 0);

        // A new Settings object reads back what was written, so the decisions must have been
        // stored, not just held in memory.
        Settings after;
        QCOMPARE(int(after.iksEnableOnConnect()), storedIks);
        QCOMPARE(after.getCheckTunTapOnConnect(), storedCheckTunTap);
        QCOMPARE(m_os.callsOf(QStringLiteral("reinstallTunTapDriver")).size(), reinstalls);
    }

    // Only a saved Yes or No replaces an interface decision stored earlier.
    void storedInterfaceDecision_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("storedAfter");
        // Without the tick the choice is still reported, but the stored value stays NOOP.
        QTest::newRow("yes, not saved") << "yes" << int(Settings::ENABLE) << int(Settings::NOOP);
        QTest::newRow("yes, saved") << "tick yes" << int(Settings::ENABLE) << int(Settings::ENABLE);
        // Cancel, closing the box or ending the dialog without a button all report ASK and store
        // nothing, even when ticked.
        QTest::newRow("cancel, ticked") << "tick cancel" << int(Settings::ASK) << int(Settings::NOOP);
        QTest::newRow("closed, ticked") << "tick close" << int(Settings::ASK) << int(Settings::NOOP);
        QTest::newRow("ended without a button, ticked") << "tick reject" << int(Settings::ASK) << int(Settings::NOOP);
    }

    void storedInterfaceDecision()
    {
        QFETCH(QString, answer);
        QFETCH(int, choice);
        QFETCH(int, storedAfter);
        Settings settings;
        // Starting from NOOP makes any write by the question show up in storedAfter.
        settings.setIksEnableOnConnect(Settings::NOOP);
        m_factory->answerWith({answer});
        GuiVpnStartup startup(m_backend, settings, m_os);
        const auto given = QSharedPointer<std::optional<int>>::create();
        // The callback reports the choice as an IksSettings; it is kept as an int for the
        // comparison.
        startup.warningAskUserIKSEnableOnConnect(nullptr, &m_receiver,
                                                 [given](Settings::IksSettings answer) { *given = int(answer); });
        QCOMPARE(waitedFor(given), choice);
        QCOMPARE(int(Settings().iksEnableOnConnect()), storedAfter);
    }

    void dialogLooks_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informativeText");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("checkBox");

        // Button masks are compared as plain ints with the recorded buttons of the box.
        const int yesNo = QMessageBox::Yes | QMessageBox::No;
        const int yesNoCancel = yesNo | QMessageBox::Cancel;
        QTest::newRow("routing") << int(ROUTING) << "Network configuration problem detected"
                                 << "Problem detected: the network could not be properly configured. Do you want to "
                                    "try to connect anyway?"
                                 << "The connection could not start properly and/or leaks are possible."
                                 << int(QMessageBox::Warning) << yesNo << QString();
        QTest::newRow("interfaces") << int(IKS) << "OrvalVPN"
                                    << "Internet Kill Switch detected disabled interfaces!\nActivate these interfaces "
                                       "before conneting?"
                                    << QString() << int(QMessageBox::Question) << yesNoCancel << "Save my decision";
        QTest::newRow("driver") << int(TUNTAP) << "OrvalVPN"
                                << "A driver problem was detected." << GuiVpnStartup::TUNTAP_FIRST_INFORMATIVE_TEXT
                                << int(QMessageBox::Critical) << yesNoCancel << "Don't show this warning again";
    }

    void dialogLooks()
    {
        QFETCH(int, flag);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, informativeText);
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(QString, checkBox);

        Settings settings;
        GuiVpnStartup startup(m_backend, settings, m_os);
        startup.onVpnStartupResult(
            nullptr, &m_receiver, result(VpnStartupResult::PRELIMINARY_CHECKS_FAILED, static_cast<unsigned char>(flag)),
            QString(), QString(), [](bool) {});

        // A single flag bit gives exactly one box.
        QCOMPARE(m_factory->shown.size(), 1);
        const RecordingMessageBoxFactory::Shown &shown = m_factory->shown[0];
        QCOMPARE(shown.title, title);
        QCOMPARE(shown.text, text);
        QCOMPARE(shown.informativeText, informativeText);
        QCOMPARE(int(shown.icon), icon);
        QCOMPARE(int(shown.buttons), buttons);
        QCOMPARE(m_factory->checkBoxTexts[0], checkBox);
    }

    void driverAdviceOnlyInTheFirstDialogOfAnObject()
    {
        Settings settings;
        m_factory->answerWith({"no", "no", "no"});
        // Counts callbacks reporting true; each "no" to the driver question still lets the start
        // go on, so the count reaches 3.
        int goOn = 0;
        const auto counted = [&goOn](bool answered) { goOn += answered ? 1 : 0; };
        {
            // Scoped so this object is gone before the next one is built, showing the first-dialog
            // state lives in the object.
            GuiVpnStartup startup(m_backend, settings, m_os);
            startup.reinstallTAPDriver(nullptr, &m_receiver, counted);
            startup.reinstallTAPDriver(nullptr, &m_receiver, counted);
        }
        GuiVpnStartup next(m_backend, settings, m_os);
        next.reinstallTAPDriver(nullptr, &m_receiver, counted);
        QCOMPARE(goOn, 3);

        QCOMPARE(m_factory->shown.size(), 3);
        // The first dialog of an object carries the longer advice, the second the repeated text,
        // and a new object starts with the first text again.
        QVERIFY(m_factory->shown[0].informativeText.contains(QStringLiteral("virus protection")));
        QCOMPARE(m_factory->shown[1].informativeText, GuiVpnStartup::TUNTAP_REPEATED_INFORMATIVE_TEXT);
        QCOMPARE(m_factory->shown[2].informativeText, GuiVpnStartup::TUNTAP_FIRST_INFORMATIVE_TEXT);
    }

    // The window goes while its question is open (hidden to the tray): the
    // question goes with it, unanswered, and nothing starts.
    void questionsGoWithTheirWindow()
    {
        Settings settings;
        // Allocated with new so it can be deleted while its question is still open.
        auto *window = new QWidget;
        // keepOpen leaves the first box up without answering it.
        m_factory->answers = {RecordingMessageBoxFactory::keepOpen()};
        GuiVpnStartup startup(m_backend, settings, m_os);
        bool told = false;
        startup.onVpnStartupResult(window, window, result(VpnStartupResult::PRELIMINARY_CHECKS_FAILED, ROUTING | IKS),
                                   "", "", [&told](bool) { told = true; });
        // The box is a child of the window, so deleting the window also deletes the box.
        const QPointer<QMessageBox> box = window->findChild<QMessageBox *>();
        QVERIFY(box && box->isVisible());
        delete window;
        QVERIFY(box.isNull());
        // Posted deletions are flushed so that any callback fired by the box's end would have run
        // before told is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!told);
        QVERIFY(m_backend.starts.isEmpty());
    }

    void dialogsBelongToTheParentWindow()
    {
        QWidget window;
        Settings settings;
        QWidget *boxParent = nullptr;
        // This answer records the box's parent widget, then presses Yes.
        m_factory->answers.append([&boxParent](QDialog &dialog) {
            boxParent = dialog.parentWidget();
            RecordingMessageBoxFactory::press(QMessageBox::Yes)(dialog);
        });
        GuiVpnStartup startup(m_backend, settings, m_os);
        // A Yes to the interfaces question lets the start go on, so the result must be true.
        QVERIFY(underWayAfter(startup, &window, result(VpnStartupResult::PRELIMINARY_CHECKS_FAILED, IKS), "", ""));
        QCOMPARE(boxParent, &window);
    }
};

QTEST_MAIN(TestGuiVpnStartup)
#include "tst_guivpnstartup.moc"
