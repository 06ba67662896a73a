/*
 * Checks three small widgets: a label that emits clicked once for each press, a panel that can
 * keep mouse input from reaching its parent, and a label that cuts a too-long line after a whole
 * word. Every input goes through send(), which uses QTest for button events and hands moves and
 * wheel turns to the application as spontaneous events, so they travel up to the parent as real
 * input would. RecordingParent sits behind the widget under test and records each mouse event that
 * reaches it, which tells a test what the child let through. Data rows list the inputs and the
 * click counts, event types or texts expected.
 */
#include "gui/ClickableLabel.h"
#include "gui/ElidingLabel.h"
#include "gui/MouseEventBlockingWidget.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

namespace {

// Accepts and writes down the mouse events that reach it.
class RecordingParent : public QWidget
{
public:
    // Event types in the order they arrived; tests compare the whole list, so an event delivered
    // twice shows up as a second entry.
    QList<QEvent::Type> reached;

protected:
    void mousePressEvent(QMouseEvent *event) override { note(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { note(event); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { note(event); }
    void mouseMoveEvent(QMouseEvent *event) override { note(event); }
    void wheelEvent(QWheelEvent *event) override { note(event); }

private:
    // Every handler comes here, so all five kinds are recorded alike; accepting stops Qt from
    // passing the event further up.
    void note(QEvent *event)
    {
        reached << event->type();
        event->accept();
    }
};

// The inputs a data row can list; send() turns each one into a single event at the centre of the
// widget.
enum Input { Press, Release, DoubleClick, Move, Wheel };

// Delivers the event as the window system would, as QTest does for presses:
// Qt hands a wheel event sent with sendEvent() to its receiver only, and a
// move through the cursor depends on the buttons earlier rows left pressed.
void deliverSpontaneously(QWidget *widget, QEvent *event)
{
    // A spontaneous event is treated as window-system input: one the widget ignores goes on to its
    // parent, which is the path the blocking test needs to see.
    QSpontaneKeyEvent::setSpontaneous(event);
    qApp->notify(widget, event);
}

void send(Input input, QWidget *widget)
{
    // Every event lands at the centre of the widget's own rect; the global position is mapped from
    // it for the two events built by hand.
    const QPoint centre = widget->rect().center();
    const QPoint global = widget->mapToGlobal(centre);
    switch (input) {
    case Press: QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, centre); break;
    case Release: QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, centre); break;
    case DoubleClick: QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, centre); break;
    case Move: {
        // No button is down, so this is a plain hover move; it reaches the widgets only because
        // the blocking test turns mouse tracking on.
        QMouseEvent move(QEvent::MouseMove, centre, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        deliverSpontaneously(widget, &move);
        break;
    }
    case Wheel: {
        // One notch of vertical turn (120 eighths of a degree, 15 degrees), no pixel delta, not
        // inverted.
        QWheelEvent wheel(centre, global, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        deliverSpontaneously(widget, &wheel);
        break;
    }
    }
}

} // namespace

// Lets QTest data columns hold Input and QList<Input>.
Q_DECLARE_METATYPE(Input)

class TestSmallWidgets : public QObject
{
    Q_OBJECT

private slots:
    void clickableLabelIsPlainText()
    {
        ClickableLabel label;
        QCOMPARE(label.textFormat(), Qt::PlainText);
    }

    // A release alone emits nothing. In the double-click row the second press reaches the label as
    // a double-click event, and it still counts as just one click in all.
    void clickableLabelClicksOncePerPress_data()
    {
        QTest::addColumn<QList<Input>>("inputs");
        QTest::addColumn<int>("clicks");
        QTest::newRow("press") << QList<Input> {Press} << 1;
        QTest::newRow("release") << QList<Input> {Release} << 0;
        QTest::newRow("press, release") << QList<Input> {Press, Release} << 1;
        QTest::newRow("double-click") << QList<Input> {Press, Release, DoubleClick, Release} << 1;
        QTest::newRow("two clicks") << QList<Input> {Press, Release, Press, Release} << 2;
    }

    void clickableLabelClicksOncePerPress()
    {
        QFETCH(QList<Input>, inputs);
        QFETCH(int, clicks);
        // The parent records any press that gets past the label; the last check requires none to.
        RecordingParent parent;
        // Owned by the parent, so it is deleted with it at the end of the row.
        ClickableLabel *label = new ClickableLabel(&parent);
        label->setText("flag");
        label->resize(40, 20);
        QSignalSpy clicked(label, &ClickableLabel::clicked);
        for (Input input : inputs)
            send(input, label);
        QCOMPARE(clicked.count(), clicks);
        QVERIFY2(!parent.reached.contains(QEvent::MouseButtonPress), "the label takes its presses");
    }

    // Ten rows: each of the five inputs with the panel blocking and open; the row names read
    // "blocking, wheel", "open, move" and so on.
    void blockingWidgetKeepsMouseInputFromItsParent_data()
    {
        QTest::addColumn<bool>("blocking");
        QTest::addColumn<Input>("input");
        QTest::addColumn<QEvent::Type>("type");
        const struct
        {
            const char *name;
            Input input;
            QEvent::Type type;
        } inputs[] = {{"press", Press, QEvent::MouseButtonPress},
                      {"release", Release, QEvent::MouseButtonRelease},
                      {"double-click", DoubleClick, QEvent::MouseButtonDblClick},
                      {"move", Move, QEvent::MouseMove},
                      {"wheel", Wheel, QEvent::Wheel}};
        for (bool blocking : {true, false}) {
            for (const auto &i : inputs)
                QTest::addRow("%s, %s", blocking ? "blocking" : "open", i.name) << blocking << i.input << i.type;
        }
    }

    void blockingWidgetKeepsMouseInputFromItsParent()
    {
        QFETCH(bool, blocking);
        QFETCH(Input, input);
        QFETCH(QEvent::Type, type);
        RecordingParent parent;
        parent.resize(200, 200);
        // Tracking on both parent and panel lets a move with no button down be delivered at all;
        // without it the "open, move" row would record nothing.
        parent.setMouseTracking(true);
        MouseEventBlockingWidget *panel = new MouseEventBlockingWidget(&parent);
        // The panel lies inside the 200x200 parent, so the parent is under the cursor as well.
        panel->setGeometry(50, 50, 100, 100);
        panel->setMouseTracking(true);
        panel->blocking = blocking;
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        send(input, panel);
        // Blocking: the parent gets nothing. Open: exactly the row's one event, e.g. "open, wheel"
        // expects {Wheel}.
        QCOMPARE(parent.reached, blocking ? QList<QEvent::Type>() : QList<QEvent::Type> {type});
    }

    // A line wider than its room (the status bar's) ends in an ellipsis
    // after the last word that fits whole, never cut inside a word; one
    // that fits is shown whole. The room is a text's width, measured: the
    // rows hold for any font.
    void elidingLabelCutsAtAWord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("shown");
        const QString line = QStringLiteral("Reconnecting since 10:01: the connection to the server was interrupted.");
        QTest::newRow("fits") << line << line << line;
        QTest::newRow("one letter short of the last word")
            << line << line.chopped(2)
            << QStringLiteral("Reconnecting since 10:01: the connection to the server was\u2026");
        QTest::newRow("room for the ellipsis after a word")
            << line << QStringLiteral("Reconnecting since 10:01: the connection\u2026")
            << QStringLiteral("Reconnecting since 10:01: the connection\u2026");
        // The room ends inside "the", so the cut falls after "10:01" and the colon before it is
        // dropped too.
        QTest::newRow("the punctuation before a cut goes") << line << QStringLiteral("Reconnecting since 10:01: th")
                                                           << QStringLiteral("Reconnecting since 10:01\u2026");
        QTest::newRow("a first word too long is elided itself")
            << QStringLiteral("Unreachable") << QStringLiteral("Unrea") << QString();
    }
    void elidingLabelCutsAtAWord()
    {
        QFETCH(QString, text);
        QFETCH(QString, room);
        QFETCH(QString, shown);
        const QFontMetrics metrics(QApplication::font());
        // The room is the advance of the row's room text in the application font, so the expected
        // texts hold whatever font the machine has.
        const int width = metrics.horizontalAdvance(room);
        const QString result = ElidingLabel::shownText(text, metrics, width);
        // Whatever the row, the result never needs more than the room; the failure message prints
        // the result.
        QVERIFY2(metrics.horizontalAdvance(result) <= width, qPrintable(result));
        // With no word boundary to cut at, the expected text is Qt's own right elision of the
        // whole word.
        if (shown.isEmpty())
            QCOMPARE(result, metrics.elidedText(text, Qt::ElideRight, width));
        else
            QCOMPARE(result, shown);
    }
};

// QTEST_MAIN builds a QApplication, which the widgets need.
QTEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
