/*
 * Drives the real window from standard-input commands as a user would, and reports what happened
 * as event lines. Each line from StdinLines is deferred to the event loop, then execute()
 * dispatches on its first word to a handler that looks up widgets by an object-name path, message
 * boxes, menus or the tray icon, acts through Qt's test helpers or the widget's own API, and
 * prints either a result line or an "error what | detail" line through fail(). An application-wide
 * event filter reports the main window's first show, its non-spontaneous hides and every message
 * box shown, and can stop the process at a hide once "stop-at-hide" has armed it. The end of input
 * takes the same quit path as a "quit" command.
 */
#include "GuiCommands.h"

#include "EventLog.h"
#include "PlaceholderTexts.h"

#include "gui/OrvalVPNRunnable.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <csignal>

GuiCommands::GuiCommands(const EventLog &log, OrvalVPNRunnable &runnable)
    : m_log(log)
    , m_runnable(runnable)
{
    // Each line only schedules its command (see onLine), so commands run in the order read.
    connect(&m_input, &StdinLines::line, this, &GuiCommands::onLine);
    // After the commands read before the end.
    connect(&m_input, &StdinLines::ended, this, [this] { QTimer::singleShot(0, this, &GuiCommands::quit); });
    // Installed on the application, so it sees events of every object, including boxes created
    // later.
    qApp->installEventFilter(this);
}

bool GuiCommands::eventFilter(QObject *watched, QEvent *event)
{
    // m_windowShown limits "window-shown" to the first show of any main window.
    if (!m_windowShown && event->type() == QEvent::Show && qobject_cast<QMainWindow *>(watched)) {
        m_windowShown = true;
        m_log.print(QStringLiteral("window-shown"));
    }
    // Spontaneous: the window manager's iconify is no hiding.
    if (event->type() == QEvent::Hide && !event->spontaneous() && qobject_cast<QMainWindow *>(watched)) {
        // Printed for every non-spontaneous hide, not only the first.
        m_log.print(QStringLiteral("window-hidden"));
        // Qt has taken the window off the screen before it sends the event.
        if (m_stopAtHide) {
            // Cleared before the stop, so one "stop-at-hide" stops the process only once.
            m_stopAtHide = false;
            // SIGSTOP suspends the whole process until a SIGCONT comes from outside.
            std::raise(SIGSTOP);
        }
    }
    // Every shown box is reported, modal or not, with its text flattened to one line.
    if (event->type() == QEvent::Show) {
        if (auto *box = qobject_cast<QMessageBox *>(watched))
            m_log.print(QStringLiteral("box-shown ") + EventLog::oneLine(box->text()));
    }
    // The event is never eaten: the base filter lets it go on to its object.
    return QObject::eventFilter(watched, event);
}

void GuiCommands::onLine(const QString &line)
{
    // Run from the event loop: a command that opens a modal box then leaves
    // the next one (its answer) to that box's own loop.
    QTimer::singleShot(0, this, [this, line] { execute(line); });
}

void GuiCommands::execute(const QString &line)
{
    // E.g. "type loginWidget/username alice smith" gives the name "loginWidget/username", and the
    // rest after the name becomes the text "alice smith".
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    const QString name = line.section(QLatin1Char(' '), 1, 1);
    // Blank lines are ignored silently.
    if (command.isEmpty())
        return;
    if (command == QLatin1String("click"))
        click(name);
    else if (command == QLatin1String("type"))
        type(name, line.section(QLatin1Char(' '), 2));
    else if (command == QLatin1String("choose"))
        choose(name, line.section(QLatin1Char(' '), 2));
    else if (command == QLatin1String("read"))
        read(name);
    else if (command == QLatin1String("size"))
        printSize();
    else if (command == QLatin1String("minimise"))
        minimise();
    else if (command == QLatin1String("window"))
        printWindowState();
    else if (command == QLatin1String("shot") || command == QLatin1String("screen"))
        shot(line.section(QLatin1Char(' '), 1), command == QLatin1String("screen"));
    else if (command == QLatin1String("answer"))
        answer(line.section(QLatin1Char(' '), 1));
    else if (command == QLatin1String("box"))
        describeBox();
    else if (command == QLatin1String("tray"))
        describeTray();
    else if (command == QLatin1String("menu"))
        triggerMenuEntry(line.section(QLatin1Char(' '), 1));
    else if (command == QLatin1String("quit"))
        quit();
    else if (command == QLatin1String("stop-at-hide"))
        m_stopAtHide = true;
    else if (command == QLatin1String("placeholders"))
        printPlaceholders();
    else if (command == QLatin1String("locate"))
        locate(line.section(QLatin1Char(' '), 1));
    else
        fail(QStringLiteral("Unknown command"), line);
}

void GuiCommands::click(const QString &name)
{
    QObject *const target = find(name);
    // Actions are tried first as they are no widgets; buttons are then checked as a user would see
    // them, and any other widget gets a real mouse click.
    if (auto *action = qobject_cast<QAction *>(target)) {
        action->trigger();
    } else if (auto *button = qobject_cast<QAbstractButton *>(target)) {
        // As for a user: a button that is not offered cannot be pressed.
        if (!button->isVisible())
            return fail(QStringLiteral("Not shown"), name);
        if (!button->isEnabled())
            return fail(QStringLiteral("Disabled"), name);
        button->click();
    } else if (auto *widget = qobject_cast<QWidget *>(target)) {
        // With no position given, QTest clicks at the widget's centre.
        QTest::mouseClick(widget, Qt::LeftButton);
    } else {
        // Also reached when find() returns an object that is neither action nor widget.
        fail(QStringLiteral("No such object"), name);
    }
}

QMessageBox *GuiCommands::openBox()
{
    // The active modal box, if any, comes first.
    if (auto *modal = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
        return modal;
    // Else a notice that leaves its window usable (the window's held notice),
    // or one of its own (the tray's).
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

void GuiCommands::answer(const QString &buttonText)
{
    QMessageBox *const box = openBox();
    if (!box)
        return fail(QStringLiteral("No question"), buttonText);
    for (QAbstractButton *button : box->buttons()) {
        // Mnemonic ampersands are removed, so "&Yes" matches the answer "Yes".
        if (button->text().remove(QLatin1Char('&')) == buttonText) {
            m_log.print(QStringLiteral("answered %1 | %2").arg(buttonText, EventLog::oneLine(box->text())));
            button->click();
            return;
        }
    }
    // A box with no button of that text is left open.
    fail(QStringLiteral("No such button"), buttonText);
}

void GuiCommands::describeBox()
{
    QMessageBox *const box = openBox();
    if (!box)
        return fail(QStringLiteral("No box"), QString());
    QStringList buttons;
    for (QAbstractButton *button : box->buttons())
        buttons << button->text().remove(QLatin1Char('&'));
    // E.g. "box Title | 2 | Text | More | Yes, No"; the icon is printed as the number of its
    // QMessageBox::Icon value.
    m_log.print(QStringLiteral("box %1 | %2 | %3 | %4 | %5")
                    .arg(EventLog::oneLine(box->windowTitle()), QString::number(int(box->icon())),
                         EventLog::oneLine(box->text()), EventLog::oneLine(box->informativeText()),
                         buttons.join(QStringLiteral(", "))));
}

// inherits() compares class names, so Qt's internal classes such as QSystemTrayIconSys and
// QBalloonTip can be found, which qobject_cast cannot do.
QWidget *GuiCommands::visibleTopLevel(const char *className)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits(className) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

QWidget *GuiCommands::dockedTrayIcon()
{
    return visibleTopLevel("QSystemTrayIconSys");
}

void GuiCommands::describeTray()
{
    QWidget *const docked = dockedTrayIcon();
    auto *const menu = qobject_cast<QMenu *>(find(QStringLiteral("trayIconMenu")));
    // Both are needed: the docked icon for the tool tip, the menu for the entries.
    if (!docked || !menu)
        return fail(QStringLiteral("No tray icon"), QString());
    // The pointer rests on the icon, as the window system tells it (a window
    // that a modal box blocks hears nothing, and shows no tool tip). A click
    // would count as one on a balloon it shows.
    QWindow *const icon = docked->windowHandle();
    // The pointer goes to the icon's centre, then the tool tip has up to TOOL_TIP_WAIT_MS to
    // appear.
    QTest::mouseMove(icon, docked->rect().center());
    const bool shown = QTest::qWaitFor([] { return QToolTip::isVisible(); }, TOOL_TIP_WAIT_MS);
    // An empty tool tip field means none appeared in time.
    const QString toolTip = shown ? QToolTip::text() : QString();
    QToolTip::hideText();
    // The pointer leaves the icon again, to a point outside its rectangle.
    QTest::mouseMove(icon, QPoint(-10, -10));
    QStringList entries;
    // Disabled entries are marked with a leading "-", e.g. "Connect, -Disconnect".
    for (const QAction *action : menu->actions())
        entries << (action->isEnabled() ? QString() : QStringLiteral("-")) + action->text().remove(QLatin1Char('&'));
    m_log.print(QStringLiteral("tray %1 | %2").arg(EventLog::oneLine(toolTip), entries.join(QStringLiteral(", "))));
}

void GuiCommands::type(const QString &name, const QString &text)
{
    auto *const widget = qobject_cast<QWidget *>(find(name));
    if (!widget)
        return fail(QStringLiteral("No such widget"), name);
    // Only line edits are emptied first; in any other widget the keys are added to what it holds.
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->clear();
    widget->setFocus();
    // Sent as separate key presses, so the widget's own key handling runs for each character.
    QTest::keyClicks(widget, text);
}

void GuiCommands::choose(const QString &name, const QString &text)
{
    QObject *const target = find(name);
    if (auto *list = qobject_cast<QListWidget *>(target))
        return chooseRow(*list, text);
    auto *const box = qobject_cast<QComboBox *>(target);
    if (!box)
        return fail(QStringLiteral("No such choice"), name);
    // The first entry starting with the text is taken, e.g. "Ger" picks "Germany".
    const int index = box->findText(text, Qt::MatchStartsWith);
    if (index < 0)
        return fail(QStringLiteral("No such entry"), name + QLatin1Char(' ') + text);
    // As a pick from the list: the widget hears both signals.
    box->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt emits only for a user's pick.
    emit box->activated(index);
    // The text form is the one the forms' named slots listen to.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    emit box->activated(box->itemText(index));
    QT_WARNING_POP
}

void GuiCommands::chooseRow(QListWidget &list, const QString &text)
{
    // Only the first matching row is used.
    const QList<QListWidgetItem *> rows = list.findItems(text, Qt::MatchStartsWith);
    if (rows.isEmpty())
        return fail(QStringLiteral("No such entry"), list.objectName() + QLatin1Char(' ') + text);
    // A click where the row is, as the user's: the list answers clicks, not selections.
    list.scrollToItem(rows.first());
    const QRect row = list.visualItemRect(rows.first());
    if (!list.isVisible() || !list.viewport()->rect().intersects(row))
        return fail(QStringLiteral("Not shown"), list.objectName() + QLatin1Char(' ') + text);
    // A click at the row's centre in the viewport, where a user's click would land.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
}

void GuiCommands::read(const QString &name)
{
    QObject *const target = find(name);
    QString text;
    // Labels, line edits and buttons are tried in that order; any other object has no text to
    // read.
    if (auto *label = qobject_cast<QLabel *>(target))
        text = label->text();
    else if (auto *edit = qobject_cast<QLineEdit *>(target))
        text = edit->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(target))
        text = button->text();
    else
        return fail(QStringLiteral("No text"), name);
    m_log.print(QStringLiteral("text %1 | %2").arg(name, EventLog::oneLine(text)));
}

void GuiCommands::shot(const QString &file, bool wholeScreen)
{
    // Any placeholder texts on show are printed with every picture.
    printPlaceholders();
    QPixmap picture;
    if (wholeScreen) {
        // Window id 0 grabs the whole screen.
        if (QScreen *screen = QGuiApplication::primaryScreen())
            picture = screen->grabWindow(0);
    } else if (QWidget *window = mainWindow(true)) {
        picture = window->grab();
    }
    // Also fails when the file cannot be written.
    if (picture.isNull() || !picture.save(file, "PNG"))
        return fail(QStringLiteral("No picture"), file);
    m_log.print(QStringLiteral("shot ") + file);
}

void GuiCommands::printPlaceholders()
{
    const QStringList shown = PlaceholderTexts::shown();
    if (!shown.isEmpty())
        m_log.print(QStringLiteral("placeholders ") + EventLog::oneLine(shown.join(QStringLiteral(" | "))));
}

void GuiCommands::printSize()
{
    QWidget *const window = mainWindow(true);
    if (!window)
        return fail(QStringLiteral("No window"), QString());
    // The main window's width and height, in that order.
    m_log.print(QStringLiteral("size %1 %2").arg(window->width()).arg(window->height()));
}

void GuiCommands::minimise()
{
    if (QMainWindow *window = mainWindow())
        window->showMinimized();
    else
        fail(QStringLiteral("No window"), QString());
}

void GuiCommands::printWindowState()
{
    const QMainWindow *const window = mainWindow();
    if (!window)
        return fail(QStringLiteral("No window"), QString());
    // E.g. "window shown normal" or "window hidden minimised".
    m_log.print(QStringLiteral("window %1 %2")
                    .arg(window->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"),
                         window->isMinimized() ? QStringLiteral("minimised") : QStringLiteral("normal")));
}

QMainWindow *GuiCommands::mainWindow(bool shownOnly)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // The first main window in top-level order is taken; with shownOnly, hidden ones are
        // skipped.
        auto *window = qobject_cast<QMainWindow *>(widget);
        if (window && (!shownOnly || window->isVisible()))
            return window;
    }
    return nullptr;
}

void GuiCommands::triggerMenuEntry(const QString &text)
{
    // As the user does: a right-click on the docked icon, as the window
    // system delivers it (to a window that a modal box blocks, nothing), then
    // a click on the entry in the menu it opened.
    QWidget *const docked = dockedTrayIcon();
    if (!docked)
        return fail(QStringLiteral("No tray icon"), text);
    // A click on the icon counts as one on the balloon it shows, which
    // brings the main window: the balloon is closed first, as with its ✕.
    if (QWidget *balloon = visibleTopLevel("QBalloonTip")) {
        const QPointer<QWidget> shown = balloon;
        balloon->close();
        // The QPointer becomes null only once the balloon object is destroyed, so the wait lasts
        // until it is gone, up to MENU_WAIT_MS.
        if (!QTest::qWaitFor([&shown] { return shown.isNull(); }, MENU_WAIT_MS))
            return fail(QStringLiteral("Balloon not closed"), text);
    }
    // A right-click at the icon's centre, sent to its window as the window system would deliver
    // it.
    QTest::mouseClick(docked->windowHandle(), Qt::RightButton, Qt::NoModifier, docked->rect().center());
    const auto openMenu = [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); };
    // The opened menu is found as the active popup, which must be visible within MENU_WAIT_MS.
    if (!QTest::qWaitFor([&openMenu] { return openMenu() && openMenu()->isVisible(); }, MENU_WAIT_MS))
        return fail(QStringLiteral("Menu not opened"), text);
    QMenu &menu = *openMenu();
    QStringList entries;
    QAction *entry = nullptr;
    // Every entry is listed for the log; if two entries share the text, the last one is taken.
    for (QAction *action : menu.actions()) {
        entries << action->text().remove(QLatin1Char('&'));
        if (entries.last() == text)
            entry = action;
    }
    m_log.print(QStringLiteral("menu-open ") + entries.join(QStringLiteral(", ")));
    if (!entry || !entry->isEnabled()) {
        // The menu is closed before failing, so the next command does not find a popup left open.
        menu.close();
        return fail(entry ? QStringLiteral("Disabled") : QStringLiteral("No such entry"), text);
    }
    // The pointer comes over the entry before the click, as a hand's does.
    const QPoint where = menu.actionGeometry(entry).center();
    QTest::mouseMove(menu.windowHandle(), where);
    // Whether the entry was highlighted only adds to the failure text; the click goes ahead either
    // way.
    const bool hovered = QTest::qWaitFor([&menu, entry] { return menu.activeAction() == entry; }, MENU_WAIT_MS);
    bool taken = false;
    // The flag can be set only while the click is delivered, since the connection is removed right
    // after it.
    const QMetaObject::Connection seen = connect(entry, &QAction::triggered, this, [&taken] { taken = true; });
    // Held as a QPointer, so the check after the click reads null if the menu has been destroyed.
    const QPointer<QMenu> open = &menu;
    QTest::mouseClick(menu.windowHandle(), Qt::LeftButton, Qt::NoModifier, where);
    disconnect(seen);
    // The detail says whether the entry was ever under the pointer and whether the menu is still
    // open.
    if (!taken)
        fail(QStringLiteral("Menu entry not taken"),
             text + (hovered ? QString() : QStringLiteral(" (never under the pointer)"))
                 + (open && open->isVisible() ? QStringLiteral(" (the menu is still open)") : QString()));
}

void GuiCommands::locate(const QString &what)
{
    // Where the centre of it is on the screen, for a pointer of the window
    // system (xdotool) to click it as a hand does.
    QWidget *widget = nullptr;
    QRect area;
    // The tray icon is located by its whole rectangle; with no docked icon the area stays empty.
    if (what == QLatin1String("tray")) {
        widget = dockedTrayIcon();
        area = widget ? widget->rect() : QRect();
    } else if (what == QLatin1String("balloon-close")) {
        // Closed, a balloon still takes the icon's clicks until it has gone.
        for (QWidget *balloon : QApplication::topLevelWidgets()) {
            // Any balloon still present but hidden is closing, and is reported as such rather than
            // located.
            if (balloon->inherits("QBalloonTip") && !balloon->isVisible())
                return fail(QStringLiteral("Closing"), what);
        }
        QWidget *const balloon = visibleTopLevel("QBalloonTip");
        // The balloon's first button child is the one located.
        widget = balloon ? balloon->findChild<QAbstractButton *>() : nullptr;
        area = widget ? widget->rect() : QRect();
    } else if (what.startsWith(QLatin1String("menu "))) {
        auto *const menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // E.g. "menu Connect" looks for "Connect" among the open popup's enabled entries; the last
        // match wins.
        for (QAction *action : menu ? menu->actions() : QList<QAction *>()) {
            if (action->text().remove(QLatin1Char('&')) == what.mid(5) && action->isEnabled()) {
                widget = menu;
                area = menu->actionGeometry(action);
            }
        }
    } else if (what.startsWith(QLatin1String("menubar "))) {
        QMainWindow *const window = mainWindow(true);
        QMenuBar *const bar = window ? window->menuBar() : nullptr;
        for (QAction *action : bar ? bar->actions() : QList<QAction *>()) {
            // "menubar " is eight characters; entries there are matched whether enabled or not.
            if (action->text().remove(QLatin1Char('&')) == what.mid(8)) {
                widget = bar;
                area = bar->actionGeometry(action);
            }
        }
    } else if (what.startsWith(QLatin1String("box "))) {
        QMessageBox *const box = openBox();
        for (QAbstractButton *button : box ? box->buttons() : QList<QAbstractButton *>()) {
            // "box " is four characters; buttons of the open box are matched by their text without
            // ampersands.
            if (button->text().remove(QLatin1Char('&')) == what.mid(4)) {
                widget = button;
                area = button->rect();
            }
        }
    } else {
        widget = qobject_cast<QWidget *>(find(what));
        // A hidden widget gets an empty area and so ends in "Not on the screen".
        area = widget && widget->isVisible() ? widget->rect() : QRect();
    }
    if (!widget || area.isEmpty())
        return fail(QStringLiteral("Not on the screen"), what);
    // E.g. an area of (0,0) with size 40×20 in a widget whose top-left is at (100,200) on screen
    // gives "at … 120 210".
    const QPoint centre = widget->mapToGlobal(area.center());
    m_log.print(QStringLiteral("at %1 %2 %3").arg(what).arg(centre.x()).arg(centre.y()));
}

void GuiCommands::quit()
{
    // The window's own quit action is preferred, so the same path as the user's menu runs; only
    // without it is the runnable asked directly.
    if (auto *action = qobject_cast<QAction *>(find(QStringLiteral("actionQuit"))))
        action->trigger();
    else
        m_runnable.onExitApplication();
}

QObject *GuiCommands::find(const QString &name)
{
    // "loginWidget/username": the names of one page repeat on another.
    const QStringList path = name.split(QLatin1Char('/'));
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        QObject *found = widget;
        for (const QString &step : path) {
            // An object whose own name is the step is kept as it is; otherwise its descendants are
            // searched for that name, depth first.
            found = found->objectName() == step ? found : found->findChild<QObject *>(step);
            if (!found)
                break;
        }
        // The first top-level widget under which the whole path resolves wins.
        if (found)
            return found;
    }
    return nullptr;
}

void GuiCommands::fail(const QString &what, const QString &detail) const
{
    // Every failure prints one "error what | detail" line and nothing else; the session goes on.
    m_log.print(QStringLiteral("error %1 | %2").arg(what, detail));
}
