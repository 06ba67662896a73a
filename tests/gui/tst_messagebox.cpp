/*
 * Tests the message box factories: the fallback instance when none is set, the branded factory's
 * titles, icons, style sheet, layout and modality, the closer that shuts boxes by id, the yes/no
 * family of callbacks, plain text, and the error box with its log button. Most tests open a box
 * through a callback and wait in answerOf until the answer arrives, so a box answered at once and
 * one answered on a later turn of the event loop are read the same way. RecordingMessageBoxFactory
 * is given its scripted answers before a box opens, and its `shown` list is then checked for what
 * was displayed. A message handler installed once in initTestCase copies every log message into
 * `captured` before passing it on.
 */
#include "RecordingMessageBoxFactory.h"
#include "app/FileMessageHandler.h"
#include "gui/EventMessageCloserImpl.h"
#include "gui/MessageBoxBasic.h"
#include "gui/MessageBoxOrvalVPN.h"
#include "gui/NullEventMessageCloser.h"
#include "gui/VyxMessageBox.h"
#include "gui/settings/LogDialog.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

// Registering the type lets Answer be a QTest data column, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(RecordingMessageBoxFactory::Answer)

namespace {
// Every message text logged since the handler was installed; a test clears it before the call
// whose warning it looks for.
QStringList captured;
// The handler that was in place before capture, as returned by qInstallMessageHandler, so messages
// still reach the test's own output.
QtMessageHandler testHandler = nullptr;

// What the main window passes when the log goes to a file.
const MessageBoxFactory::LogDialogMaker showLog = [](QWidget *parent) { return std::make_unique<LogDialog>(parent); };

// Records the text first, then forwards the message unchanged to the earlier handler.
void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    captured.append(message);
    testHandler(type, context, message);
}
} // namespace

// Boxes that are never closed by id get id 0 and m_nullCloser; the boxes that are closed by id get
// their own EventMessageCloserImpl.
class TestMessageBox : public QObject
{
    Q_OBJECT

    NullEventMessageCloser m_nullCloser;
    // The receiver of the answers the tests open boxes for.
    QObject m_receiver;

    // Opens a box through `open`, given the answer callback, and waits for
    // its answer: a box closed by its frame answers a turn of the loop later.
    static int answerOf(const std::function<void(const MessageBoxFactory::Answered &)> &open)
    {
        // -1 marks "no answer yet"; 0 cannot serve, as the error box's log button answers 0.
        int answer = -1;
        // The factory may call the callback inside `open` itself, as a scripted factory can, and
        // then no wait is needed.
        open([&answer](int given) { answer = given; });
        // qWaitFor keeps the event loop turning until the answer is set or its timeout runs out;
        // only in the second case is a warning logged.
        if (answer == -1 && !QTest::qWaitFor([&answer] { return answer != -1; }))
            qWarning("The box was never answered");
        // Stays -1 if the box never answered, so the caller's comparison fails instead of hanging.
        return answer;
    }

    // Fixed text, one Ok button, no informative text, no escape button and id 0, so each test
    // varies only the icon, the title and the parent.
    QSharedPointer<QMessageBox> box(MessageBoxFactory &factory, MessageBoxFactory::iconType icon, const QString &title,
                                    QWidget *parent = nullptr)
    {
        return factory.getMessageBox(parent, "text", QMessageBox::Ok, icon, QString(), title, QMessageBox::NoButton, 0,
                                     &m_nullCloser);
    }

private slots:
    void initTestCase()
    {
        // Registers the resources built into the vpnbackend library before any box is made.
        Q_INIT_RESOURCE(vpnbackend);
        // Installed once for the whole test case; the returned handler is kept so capture can
        // forward to it.
        testHandler = qInstallMessageHandler(capture);
    }

    void fallbackFactoryWhenNoneIsSet()
    {
        // An empty pointer leaves the factory with no instance, which makes getInstance fall back.
        MessageBoxFactory::setInstance({});
        // Cleared first so only the warning from the next getInstance call can match.
        captured.clear();
        MessageBoxFactory *factory = MessageBoxFactory::getInstance();
        QVERIFY(dynamic_cast<MessageBoxBasic *>(factory));
        QVERIFY(captured.contains("Warning, MessageBoxStyle not set: use MessageBoxBasic"));
        // The fallback is made once: a second call returns the same object.
        QCOMPARE(MessageBoxFactory::getInstance(), factory);
        // The basic factory ignores the request: Critical is asked for, yet the box has no icon,
        // the fixed title "MessageBox" and no style sheet.
        const QSharedPointer<QMessageBox> plain = box(*factory, MessageBoxFactory::Critical, QString());
        QCOMPARE(plain->windowTitle(), QStringLiteral("MessageBox"));
        QCOMPARE(plain->icon(), QMessageBox::NoIcon);
        QVERIFY(plain->styleSheet().isEmpty());

        const QSharedPointer<MessageBoxFactory> branded(new MessageBoxOrvalVPN);
        MessageBoxFactory::setInstance(branded);
        QCOMPARE(MessageBoxFactory::getInstance(), branded.data());
        // Leaves no instance set, so later tests that call getInstance start from the fallback
        // again.
        MessageBoxFactory::setInstance({});
    }

    void brandedIcons_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("icon");
        QTest::newRow("0 none") << 0 << int(QMessageBox::NoIcon);
        QTest::newRow("1 information") << 1 << int(QMessageBox::Information);
        QTest::newRow("2 question") << 2 << int(QMessageBox::Question);
        QTest::newRow("3 warning") << 3 << int(QMessageBox::Warning);
        QTest::newRow("4 critical") << 4 << int(QMessageBox::Critical);
        // Kinds 0 to 4 map one to one onto Qt's icons; 5, past the known kinds, must give no icon
        // rather than a wrong one.
        QTest::newRow("5 none") << 5 << int(QMessageBox::NoIcon);
    }

    void brandedIcons()
    {
        QFETCH(int, kind);
        QFETCH(int, icon);
        MessageBoxOrvalVPN factory;
        // The int column is cast back to iconType, so out-of-range values such as 5 reach the
        // factory.
        QCOMPARE(int(box(factory, MessageBoxFactory::iconType(kind), QString())->icon()), icon);
    }

    void brandedLook()
    {
        MessageBoxOrvalVPN factory;
        QWidget parent;
        // Built before any parentless box, as the check's message says: at this point the style
        // sheet has not been loaded, and a box with a parent carries none of its own.
        const QSharedPointer<QMessageBox> early = box(factory, MessageBoxFactory::Information, QString(), &parent);
        QVERIFY2(early->styleSheet().isEmpty(), "no parentless box has loaded the style sheet yet");

        // An empty title falls back to "OrvalVPN"; a parentless box also gets a window icon and
        // the style sheet that styles QMessageBox.
        const QSharedPointer<QMessageBox> untitled = box(factory, MessageBoxFactory::Information, QString());
        QCOMPARE(untitled->windowTitle(), QStringLiteral("OrvalVPN"));
        QVERIFY(!untitled->windowIcon().isNull());
        QVERIFY(untitled->styleSheet().contains("QMessageBox"));
        QVERIFY(untitled->informativeText().isEmpty());

        // A given title, text, informative text and buttons pass through unchanged, and without a
        // check box the box is a plain QMessageBox, not a VyxMessageBox.
        const QSharedPointer<QMessageBox> titled =
            factory.getMessageBox(nullptr, "text", QMessageBox::Yes | QMessageBox::No, MessageBoxFactory::Question,
                                  "more", "Own title", QMessageBox::NoButton, 0, &m_nullCloser);
        QCOMPARE(titled->windowTitle(), QStringLiteral("Own title"));
        QCOMPARE(titled->text(), QStringLiteral("text"));
        QCOMPARE(titled->informativeText(), QStringLiteral("more"));
        QCOMPARE(titled->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        QVERIFY(!qobject_cast<VyxMessageBox *>(titled.data()));

        // Asking for a check box yields a VyxMessageBox whose check box carries the given text and
        // starts unticked.
        const QSharedPointer<QMessageBox> withBox = factory.getMessageBoxWithCheckBox(
            nullptr, "text", "Don't ask again", QMessageBox::Ok, MessageBoxFactory::Warning, QString(), QString(),
            QMessageBox::Ok, 0, &m_nullCloser);
        QVERIFY(qobject_cast<VyxMessageBox *>(withBox.data()));
        QCOMPARE(withBox->checkBox()->text(), QStringLiteral("Don't ask again"));
        QVERIFY(!withBox->checkBox()->isChecked());
    }

    // A short question over a long explanation: the explanation reads in a
    // few lines of a sane measure, not in a column as narrow as the question.
    // A short explanation keeps the box small.
    void explanationGetsAReadableWidth_data()
    {
        QTest::addColumn<QString>("informativeText");
        QTest::addColumn<int>("mostLines");
        // The long explanation must fit in at most 3 lines, the short one in 1.
        QTest::newRow("long") << QStringLiteral("Every preference goes back to its default at once, the remembered "
                                                "credentials and the dedicated IP servers included; Cancel will not "
                                                "bring them back.")
                              << 3;
        QTest::newRow("short") << QStringLiteral("Yes or no?") << 1;
    }

    void explanationGetsAReadableWidth()
    {
        QFETCH(QString, informativeText);
        QFETCH(int, mostLines);
        MessageBoxOrvalVPN factory;
        const QSharedPointer<QMessageBox> question = factory.getMessageBox(
            nullptr, "Restore the default settings?", QMessageBox::Yes | QMessageBox::No, MessageBoxFactory::Question,
            informativeText, QString(), QMessageBox::No, 0, &m_nullCloser);
        // The label only has its final size once the box is shown and exposed.
        question->show();
        QVERIFY(QTest::qWaitForWindowExposed(question.data()));
        const QLabel &label = *question->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        // Lines are estimated by integer division: a label 60 px high with a line spacing of 17 px
        // counts as 3 lines.
        const int lines = label.height() / label.fontMetrics().lineSpacing();
        QVERIFY2(lines <= mostLines, qPrintable(QStringLiteral("%1 lines in %2 px").arg(lines).arg(label.width())));
        // The measure is 60 average characters; with a character width of 7 px that is 420 px, so
        // the whole box must stay under 620 px.
        const int measure = 60 * label.fontMetrics().averageCharWidth();
        QVERIFY2(question->width() < measure + 200, qPrintable(QString::number(question->width())));
        question->close();
    }

    void closerClosesAnOpenBox()
    {
        MessageBoxOrvalVPN factory;
        EventMessageCloserImpl closer;
        // A zero timer fires on the first turn of the event loop, which answerOf's wait provides
        // after openBox has registered the box under id 42.
        QTimer::singleShot(0, [&closer] { closer.closeMessageBox(42); });
        const int result = answerOf([&](const MessageBoxFactory::Answered &answered) {
            factory.openBox(nullptr, "event", QMessageBox::Yes | QMessageBox::No, MessageBoxFactory::Question,
                            QString(), QString(), QMessageBox::No, 42, &closer, &m_receiver, answered);
        });
        // Closing by id answers with the close result passed to openBox, here No, not with a
        // pressed button.
        QCOMPARE(result, int(QMessageBox::No));
    }

    // A box that belongs to a window is modal to that window alone: the
    // application's other windows (the tray's, a second one) take input
    // while it is open; one without a window keeps the application's modality.
    void aRunningBoxBlocksItsWindowAlone_data()
    {
        QTest::addColumn<bool>("withParent");
        QTest::newRow("with its window") << true;
        QTest::newRow("without a window") << false;
    }

    void aRunningBoxBlocksItsWindowAlone()
    {
        QFETCH(bool, withParent);
        MessageBoxOrvalVPN factory;
        EventMessageCloserImpl closer;
        QWidget window;
        QWidget other;
        window.show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window) && QTest::qWaitForWindowExposed(&other));
        bool otherClicked = false;
        bool windowClicked = false;
        // Each probe is parented to its widget, so it is deleted with it, and returns false so the
        // press still reaches the widget.
        const auto clicks = [](QWidget &widget, bool &clicked) {
            struct Probe : QObject
            {
                bool *clicked;
                bool eventFilter(QObject *, QEvent *event) override
                {
                    if (event->type() == QEvent::MouseButtonPress)
                        *clicked = true;
                    return false;
                }
            };
            auto *probe = new Probe;
            probe->clicked = &clicked;
            probe->setParent(&widget);
            widget.installEventFilter(probe);
        };
        clicks(window, windowClicked);
        clicks(other, otherClicked);
        Qt::WindowModality modality = Qt::NonModal;
        // Runs once the box is open and modal; closing id 7 last is what ends answerOf's wait.
        QTimer::singleShot(0, [&] {
            modality = QApplication::activeModalWidget()->windowModality();
            // As the window system delivers clicks, which modality filters.
            QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
            // The box's own window must stay blocked either way; only the other window's click
            // depends on the modality.
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
            closer.closeMessageBox(7);
        });
        answerOf([&](const MessageBoxFactory::Answered &answered) {
            factory.openErrorMessageBox(withParent ? &window : nullptr,
                                        "Disconnected: the server ended the connection.", QString(), QString(), {}, 7,
                                        &closer, &m_receiver, answered);
        });
        // With a parent the box is window modal, so only `other` takes its click; without one it
        // is application modal and both clicks are blocked.
        QCOMPARE(modality, withParent ? Qt::WindowModal : Qt::ApplicationModal);
        QCOMPARE(otherClicked, withParent);
        QVERIFY(!windowClicked);
    }

    // A box goes with the window it belongs to; a holder of it that lets go
    // later (a registry of event boxes, a pending answer) must not delete it
    // again (ASan sees that).
    void aBoxHeldBeyondItsWindowIsNotDeletedAgain()
    {
        MessageBoxOrvalVPN factory;
        auto *window = new QWidget;
        QSharedPointer<QMessageBox> held =
            factory.getMessageBox(window, "t", QMessageBox::Ok, MessageBoxFactory::NoIcon, QString(), QString(),
                                  QMessageBox::Ok, 0, &m_nullCloser);
        // A QPointer turns null when the box is deleted, which shows the window took its child box
        // with it.
        const QPointer<QMessageBox> box = held.data();
        delete window;
        QVERIFY(box.isNull());
        // The holder lets go only after the box is gone; this release must not delete it a second
        // time.
        held.reset();
        // Runs any pending deferred deletions now, so a second deletion by the released holder
        // would happen within this test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void closerRegistry()
    {
        MessageBoxOrvalVPN factory;
        EventMessageCloserImpl closer;
        const auto make = [&](quint64 id) {
            return factory.getMessageBox(nullptr, "t", QMessageBox::Ok, MessageBoxFactory::NoIcon, QString(), QString(),
                                         QMessageBox::Ok, id, &closer);
        };
        // Both boxes share id 7: the second replaces the first in the closer's registry.
        QSharedPointer<QMessageBox> first = make(7);
        QSharedPointer<QMessageBox> second = make(7);
        first->show();
        second->show();
        // Only the box registered last under 7 is hidden; the replaced one stays visible.
        closer.closeMessageBox(7);
        QVERIFY2(first->isVisible(), "a box replaced under its id is no longer closable by it");
        QVERIFY(!second->isVisible());
        second->show();
        // The id was dropped after the first close, so the reshown box stays open.
        closer.closeMessageBox(7);
        QVERIFY2(second->isVisible(), "an id is closed once");
        // An id never registered is ignored, with nothing to close.
        closer.closeMessageBox(99);

        QPointer<QMessageBox> watched = second.data();
        // Releasing the last holder deletes the box, at the latest once deferred deletions are
        // processed.
        second.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(watched.isNull(), "the box goes once its last holder lets go");
    }

    // kind: 0 YesNo, 1 YesNoCancel, 2 YesNo+check, 3 YesNoCancel+check
    void openYesNo(MessageBoxFactory &factory, int kind, const MessageBoxFactory::YesNo &callbacks,
                   QMessageBox::StandardButton close)
    {
        const auto icon = MessageBoxFactory::Question;
        // Kinds 2 and 3 pass the check box text "c"; the default branch takes kind 3 and any other
        // value.
        switch (kind) {
        case 0:
            factory.openMessageBox_YesNo(nullptr, "q", callbacks, close, icon, QString(), QString(), 0, &m_nullCloser);
            break;
        case 1:
            factory.openMessageBox_YesNoCancel(nullptr, "q", callbacks, close, icon, QString(), QString(), 0,
                                               &m_nullCloser);
            break;
        case 2:
            factory.openMessageBox_YesNo_withCheckbox(nullptr, "q", "c", callbacks, close, icon, QString(), QString(),
                                                      0, &m_nullCloser);
            break;
        default:
            factory.openMessageBox_YesNoCancel_withCheckbox(nullptr, "q", "c", callbacks, close, icon, QString(),
                                                            QString(), 0, &m_nullCloser);
        }
    }

    void yesNoFamily_data()
    {
        QTest::addColumn<int>("kind"); // 0 YesNo, 1 YesNoCancel, 2 YesNo+check, 3 YesNoCancel+check
        QTest::addColumn<RecordingMessageBoxFactory::Answer>("answer");
        QTest::addColumn<int>("closeResult");
        QTest::addColumn<int>("result");
        // `calls` records which callbacks ran and in order: Y for yes, N for no, C for the check
        // box, which runs after Y or N when ticked.
        QTest::addColumn<QString>("calls");
        using F = RecordingMessageBoxFactory;
        QTest::newRow("yes") << 0 << F::press(QMessageBox::Yes) << int(QMessageBox::No) << int(QMessageBox::Yes) << "Y";
        QTest::newRow("no") << 1 << F::press(QMessageBox::No) << int(QMessageBox::No) << int(QMessageBox::No) << "N";
        // Cancel runs no callback and answers Cancel itself.
        QTest::newRow("cancel") << 1 << F::press(QMessageBox::Cancel) << int(QMessageBox::No)
                                << int(QMessageBox::Cancel) << "";
        // Closing the frame acts as the close result: with No it runs the no callback, as if No
        // were pressed.
        QTest::newRow("frame close runs closeResult No")
            << 0 << F::closeWindow() << int(QMessageBox::No) << int(QMessageBox::No) << "N";
        QTest::newRow("frame close with closeResult Cancel")
            << 1 << F::closeWindow() << int(QMessageBox::Cancel) << int(QMessageBox::Cancel) << "";
        // A ticked box answered yes runs yes first, then the check box callback, giving "YC".
        QTest::newRow("ticked yes") << 2 << F::tickThen(F::press(QMessageBox::Yes)) << int(QMessageBox::No)
                                    << int(QMessageBox::Yes) << "YC";
        QTest::newRow("ticked no") << 2 << F::tickThen(F::press(QMessageBox::No)) << int(QMessageBox::No)
                                   << int(QMessageBox::No) << "NC";
        QTest::newRow("unticked yes") << 3 << F::press(QMessageBox::Yes) << int(QMessageBox::No)
                                      << int(QMessageBox::Yes) << "Y";
        // Ticked but cancelled: the check box callback does not run either.
        QTest::newRow("ticked cancel") << 3 << F::tickThen(F::press(QMessageBox::Cancel)) << int(QMessageBox::No)
                                       << int(QMessageBox::Cancel) << "";
        // A frame close with close result Cancel on a box without a Cancel button still runs the
        // check box callback, but neither Y nor N.
        QTest::newRow("ticked, closed with Cancel, no cancel button")
            << 2 << F::tickThen(F::closeWindow()) << int(QMessageBox::Cancel) << int(QMessageBox::Cancel) << "C";
    }

    void yesNoFamily()
    {
        QFETCH(int, kind);
        QFETCH(RecordingMessageBoxFactory::Answer, answer);
        QFETCH(int, closeResult);
        QFETCH(int, result);
        QFETCH(QString, calls);
        RecordingMessageBoxFactory factory;
        factory.answers = {answer};
        QString called;
        // The int column becomes the button the box answers when its frame is closed.
        const auto close = QMessageBox::StandardButton(closeResult);
        const int got = answerOf([&](const MessageBoxFactory::Answered &answered) {
            // Callbacks in order: yes, no, check box, then the answer callback answerOf waits on.
            const MessageBoxFactory::YesNo callbacks {[&] { called += "Y"; }, [&] { called += "N"; },
                                                      [&] { called += "C"; }, answered};
            openYesNo(factory, kind, callbacks, close);
        });
        QCOMPARE(got, result);
        QCOMPARE(called, calls);
        // Odd kinds (1 and 3) carry Cancel; even kinds show only Yes and No.
        const QMessageBox::StandardButtons expected =
            (kind % 2) ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel : QMessageBox::Yes | QMessageBox::No;
        QCOMPARE(factory.shown.first().buttons, expected);
    }

    // A caller with nothing to do for an answer passes an empty callback.
    void yesNoFamilyWithEmptyCallbacks_data()
    {
        QTest::addColumn<int>("kind"); // as in yesNoFamily
        QTest::addColumn<RecordingMessageBoxFactory::Answer>("answer");
        QTest::addColumn<int>("result");
        using F = RecordingMessageBoxFactory;
        QTest::newRow("YesNo, yes") << 0 << F::press(QMessageBox::Yes) << int(QMessageBox::Yes);
        QTest::newRow("YesNoCancel, no") << 1 << F::press(QMessageBox::No) << int(QMessageBox::No);
        QTest::newRow("YesNo with check box, ticked yes")
            << 2 << F::tickThen(F::press(QMessageBox::Yes)) << int(QMessageBox::Yes);
        QTest::newRow("YesNoCancel with check box, ticked no")
            << 3 << F::tickThen(F::press(QMessageBox::No)) << int(QMessageBox::No);
    }

    void yesNoFamilyWithEmptyCallbacks()
    {
        QFETCH(int, kind);
        QFETCH(RecordingMessageBoxFactory::Answer, answer);
        QFETCH(int, result);
        RecordingMessageBoxFactory factory;
        factory.answers = {answer};
        const int got = answerOf([&](const MessageBoxFactory::Answered &answered) {
            // Empty std::function objects would throw std::bad_function_call if called, so the
            // factory must skip the ones left empty and still deliver the answer.
            openYesNo(factory, kind, {{}, {}, {}, answered}, QMessageBox::No);
        });
        QCOMPARE(got, result);
    }

    // Backend errors, fatal engine messages and program output reach boxes
    // unchanged: whatever they look like, they are shown as plain text.
    void textsAreAlwaysPlain_data()
    {
        QTest::addColumn<int>("kind"); // 0 plain box, 1 with check box, 2 error box
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informativeText");
        QTest::newRow("box, tags") << 0 << "<b>x</b>"
                                   << "<i>y</i>";
        QTest::newRow("check box, link") << 1 << "Server says <a href=\"https://example.test/\">here</a>"
                                         << "<img src=\"file:///tmp/x.png\">";
        QTest::newRow("error box, fatal engine text") << 2 << "Options error: <script>"
                                                      << "<html><b>conf</b></html>";
    }

    void textsAreAlwaysPlain()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, informativeText);
        QList<Qt::TextFormat> formats;
        // A failed check inside the lambda returns from the lambda only; the final comparison of
        // the two formats still catches a missing label.
        const auto inspect = [&](QMessageBox &box) {
            QCOMPARE(box.text(), text);
            QCOMPARE(box.informativeText(), informativeText);
            // These are the object names Qt gives a QMessageBox's text label and informative
            // label.
            for (const char *name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
                QLabel *label = box.findChild<QLabel *>(name);
                QVERIFY2(label, name);
                formats << label->textFormat();
            }
        };
        MessageBoxOrvalVPN branded;
        if (kind == 2) {
            // The error box goes through the recording factory, whose scripted answer receives the
            // shown dialog to inspect; the answer callback is left empty.
            RecordingMessageBoxFactory factory;
            factory.answers = {[&](QDialog &dialog) { inspect(static_cast<QMessageBox &>(dialog)); }};
            factory.openErrorMessageBox(nullptr, text, informativeText, QString(), showLog, 0, &m_nullCloser,
                                        &m_receiver, {});
        } else {
            const QSharedPointer<QMessageBox> box =
                kind == 0 ? branded.getMessageBox(nullptr, text, QMessageBox::Ok, MessageBoxFactory::Critical,
                                                  informativeText, QString(), QMessageBox::Ok, 0, &m_nullCloser)
                          : branded.getMessageBoxWithCheckBox(nullptr, text, "c", QMessageBox::Ok,
                                                              MessageBoxFactory::Critical, informativeText, QString(),
                                                              QMessageBox::Ok, 0, &m_nullCloser);
            inspect(*box);
        }
        // Exactly two formats are expected, one per label, both plain text.
        QCOMPARE(formats, (QList<Qt::TextFormat> {Qt::PlainText, Qt::PlainText}));
    }

    void errorBoxWithoutLogButton()
    {
        RecordingMessageBoxFactory factory;
        factory.answers = {RecordingMessageBoxFactory::press(QMessageBox::Ok)};
        const int result = answerOf([&](const MessageBoxFactory::Answered &answered) {
            // An empty LogDialogMaker means there is no way to open the log, so no custom button
            // is added.
            factory.openErrorMessageBox(nullptr, "failed", "details", QString(), {}, 0, &m_nullCloser, &m_receiver,
                                        answered);
        });
        QCOMPARE(result, int(QMessageBox::Ok));
        // A single dialog is shown: the critical box with only Ok and the informative text passed
        // in.
        QCOMPARE(factory.shown.size(), 1);
        QCOMPARE(factory.shown.first().icon, QMessageBox::Critical);
        QCOMPARE(factory.shown.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(factory.shown.first().customButtons.isEmpty());
        QCOMPARE(factory.shown.first().informativeText, QStringLiteral("details"));
    }

    void errorBoxLogButtonOpensTheLogOnce()
    {
        RecordingMessageBoxFactory factory;
        factory.answers = {RecordingMessageBoxFactory::pressText("Show debugging log")};
        const int result = answerOf([&](const MessageBoxFactory::Answered &answered) {
            factory.openErrorMessageBox(nullptr, "failed", QString(), QString(), showLog, 0, &m_nullCloser, &m_receiver,
                                        answered);
        });
        // The log button is not a standard button and answers 0, which is why answerOf cannot use
        // 0 as its mark.
        QCOMPARE(result, 0);
        // The second dialog shown is the log window the button opened.
        QCOMPARE(factory.shown.size(), 2);
        QCOMPARE(factory.shown.at(0).customButtons, QStringList {"Show debugging log"});
        QCOMPARE(factory.shown.at(1).className, QStringLiteral("LogDialog"));
        QCOMPARE(factory.shown.at(1).title, QStringLiteral("Debug Log"));
    }

    // Logging to a file starts with the next start of the program: until
    // then the log window says so instead of opening empty.
    void errorBoxLogWithoutALogFileSaysWhy()
    {
        // With the current log file removed, the log window has nothing to show.
        QFile::remove(FileMessageHandler::getCurrentLog().absoluteFilePath());
        RecordingMessageBoxFactory factory;
        QString note;
        QString shownLog;
        // The second scripted answer inspects the log window: the note counts only while its label
        // is visible, and the window is then rejected to close it.
        factory.answers = {RecordingMessageBoxFactory::pressText("Show debugging log"), [&](QDialog &log) {
                               const auto *label = log.findChild<QLabel *>(QStringLiteral("logMissingNote"));
                               note = label && !label->isHidden() ? label->text() : QString();
                               shownLog = log.findChild<QTextBrowser *>(QStringLiteral("logViewer"))->toPlainText();
                               log.reject();
                           }};
        // The checks follow at once without waiting, so both scripted answers run within this
        // call.
        factory.openErrorMessageBox(nullptr, "failed", QString(), QString(), showLog, 0, &m_nullCloser, &m_receiver,
                                    {});
        QCOMPARE(factory.shown.size(), 2);
        QCOMPARE(note, QStringLiteral("There is no log file yet: with the log option \"File\" saved, ")
                           + QCoreApplication::applicationName()
                           + QStringLiteral(" writes its log to a file from its next start."));
        QVERIFY(shownLog.isEmpty());
    }

    void errorBoxOkDoesNotOpenTheLog()
    {
        RecordingMessageBoxFactory factory;
        factory.answers = {RecordingMessageBoxFactory::press(QMessageBox::Ok)};
        QCOMPARE(answerOf([&](const MessageBoxFactory::Answered &answered) {
                     factory.openErrorMessageBox(nullptr, "failed", QString(), QString(), showLog, 0, &m_nullCloser,
                                                 &m_receiver, answered);
                 }),
                 int(QMessageBox::Ok));
        // Ok answers the box without opening the log, so only one dialog is recorded.
        QCOMPARE(factory.shown.size(), 1);
    }
};

// QTEST_MAIN creates a full QApplication here, which the shown boxes, windows and clicks need.
QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
