#pragma once

#include "StdinLines.h"

#include <QObject>

class EventLog;
class QMainWindow;
class QListWidget;
class QMessageBox;
class OrvalVPNRunnable;

// Plays the user of the real GUI for tests, demos and benchmarks: reads one
// command a line from standard input and acts on the widgets by object name.
//
//   click NAME        clicks a button (or any widget), triggers an action;
//                     NAME may be a path, "loginWidget/username"; a button
//                     must be shown and enabled
//   type NAME TEXT    types TEXT (everything after the name) into a widget
//   choose NAME TEXT  picks the first entry starting with TEXT in a drop-down list,
//                     or clicks the first such row of a list
//   read NAME         prints "text NAME | TEXT" of a label, field or button
//   size              prints "size W H" of the shown main window
//   minimise          minimises the main window
//   window            prints "window shown|hidden minimised|normal" of the main window
//   shot FILE         saves a picture of the main window as PNG
//   screen FILE       saves a picture of the whole screen as PNG; both print
//                     "placeholders WINDOW/OBJECT: TEXT | ..." first when the
//                     screen shows a form's design-time text
//   placeholders      prints that line when it does, nothing when not
//   answer TEXT       presses the button TEXT ("Yes") of the open question
//   box               prints "box TITLE | ICON | TEXT | INFORMATIVE TEXT | BUTTON, BUTTON"
//                     of the open message box, ICON the QMessageBox::Icon number;
//                     the open box is the modal one, else a shown one that
//                     is not modal (a window's held notice, the tray's)
//   tray              prints "tray TOOL TIP | ENTRY, ENTRY" of the docked tray
//                     icon: the tool tip it shows while the pointer rests on
//                     it (empty when none shows), the entries of its menu (a
//                     disabled one as "-ENTRY")
//   menu TEXT         right-clicks the docked tray icon (closing the balloon
//                     it shows first), prints "menu-open ENTRY, ENTRY" of the
//                     menu it opens, and clicks its entry TEXT ("Connect"),
//                     which must be enabled; both clicks come as the window
//                     system's, which a modal box may block ("error Menu not
//                     opened")
//   locate WHAT       prints "at WHAT X Y", the screen point at the centre of
//                     WHAT: "tray" (the docked icon), "balloon-close" (the ✕
//                     of the balloon it shows; "error Closing" until a closed
//                     one has gone), "menu ENTRY" (an enabled
//                     entry of the open popup menu), "menubar MENU" (a menu
//                     of the shown main window's bar), "box BUTTON" (a button of
//                     the open box), or a widget NAME as for click; for a
//                     pointer of the window system (xdotool) to click it
//   quit              File > Quit of the main window (the tray's Quit without one)
//   stop-at-hide      the next time a main window is hidden, the program stops
//                     itself (SIGSTOP) right after printing "window-hidden", so
//                     that a test sees the system as it is when the window goes;
//                     SIGCONT lets it go on
//
// End of input quits as well. It prints "window-shown" when a main window
// first appears, "window-hidden" whenever one is hidden, "box-shown TEXT" at
// the moment a message box appears, and "error ..." for a command it cannot
// carry out.
class GuiCommands : public QObject
{
    Q_OBJECT

public:
    GuiCommands(const EventLog &log, OrvalVPNRunnable &runnable);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onLine(const QString &line);
    void execute(const QString &line);
    void click(const QString &name);
    void answer(const QString &buttonText);
    void describeBox();
    // The modal message box, else one shown without a parent; null when none is open.
    static QMessageBox *openBox();
    void describeTray();
    // The shown top-level widget of that class; null when none is shown.
    static QWidget *visibleTopLevel(const char *className);
    // The tray icon's window where the tray docked it.
    static QWidget *dockedTrayIcon();
    void printPlaceholders();
    void type(const QString &name, const QString &text);
    void choose(const QString &name, const QString &text);
    void chooseRow(QListWidget &list, const QString &text);
    void read(const QString &name);
    void shot(const QString &file, bool wholeScreen);
    void printSize();
    void minimise();
    void printWindowState();
    // The first main window, or the first one shown.
    static QMainWindow *mainWindow(bool shownOnly = false);
    void triggerMenuEntry(const QString &text);
    void locate(const QString &what);
    void quit();
    // The first object of that name ("page/name" within a page) in any
    // top-level widget; null when none.
    static QObject *find(const QString &name);
    void fail(const QString &what, const QString &detail) const;

    // How long a tool tip or a menu may take to show.
    static const int TOOL_TIP_WAIT_MS = 3000;
    static const int MENU_WAIT_MS = 5000;

    const EventLog &m_log;
    OrvalVPNRunnable &m_runnable;
    StdinLines m_input;
    bool m_windowShown = false;
    bool m_stopAtHide = false;
};
