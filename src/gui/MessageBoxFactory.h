#pragma once

#include <QIcon>
#include <QMessageBox>
#include <QSharedPointer>
#include <QString>

#include <functional>
#include <memory>

class EventMessageCloser;
class QDialog;
class QLabel;

// The process-wide maker of every message box: one look for all boxes, ready
// button sets with callbacks, and boxes that the backend can close by event id.
class MessageBoxFactory
{
public:
    enum iconType { NoIcon = 0, Information = 1, Question = 2, Warning = 3, Critical = 4 };

    virtual ~MessageBoxFactory() = default;

    static void setInstance(const QSharedPointer<MessageBoxFactory> &factory);
    static MessageBoxFactory *getInstance();

    QSharedPointer<QMessageBox> getMessageBox(QWidget *parent, const QString &text,
                                              QMessageBox::StandardButtons buttons, iconType icon,
                                              const QString &informativeText, const QString &title,
                                              QMessageBox::StandardButton closeResult, quint64 eventId,
                                              EventMessageCloser *closer);
    QSharedPointer<QMessageBox> getMessageBoxWithCheckBox(QWidget *parent, const QString &text,
                                                          const QString &checkBoxText,
                                                          QMessageBox::StandardButtons buttons, iconType icon,
                                                          const QString &informativeText, const QString &title,
                                                          QMessageBox::StandardButton closeResult, quint64 eventId,
                                                          EventMessageCloser *closer);
    // What the user answered: the standard button pressed, or the close
    // result when the box's window frame closed it; a dialog's result.
    using Answered = std::function<void(int answer)>;
    // Modal to its window (application-modal without one), or not modal: a
    // notice that must leave its window's controls to the user.
    enum class Modality { Window, None };

    // Opens the box without waiting for it: the answer reaches `answered`
    // once, in `receiver`'s thread and only while `receiver` lives. The box
    // is kept until it is answered; a box whose window goes first goes with
    // it, unanswered. No nested event loop: whatever the user does elsewhere
    // meanwhile, nothing runs inside the box's own call.
    void openMessageBox(const QSharedPointer<QMessageBox> &box, QObject *receiver, const Answered &answered,
                        Modality modality = Modality::Window);
    // Any other dialog, made for this call (parented to its window, or
    // without one): deleted once answered.
    void openDialog(QDialog *dialog, QObject *receiver, const Answered &answered);

    // Makes and opens a box; the box is returned, alive until it is answered
    // or its window goes.
    QMessageBox *openBox(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons, iconType icon,
                         const QString &informativeText, const QString &title, QMessageBox::StandardButton closeResult,
                         quint64 eventId, EventMessageCloser *closer, QObject *receiver, const Answered &answered);
    // Makes the dialog that shows the log, with the given parent.
    using LogDialogMaker = std::function<std::unique_ptr<QDialog>(QWidget *parent)>;
    // An error box; with a log dialog maker it offers to show the log, and
    // opens the made dialog when asked. Answered with the box's answer, the
    // log dialog left open beside.
    QMessageBox *openErrorMessageBox(QWidget *parent, const QString &text, const QString &informativeText,
                                     const QString &title, const LogDialogMaker &showLog, quint64 eventId,
                                     EventMessageCloser *closer, QObject *receiver, const Answered &answered,
                                     Modality modality = Modality::Window);
    // Yes and No run their callbacks (an empty one does nothing), and then
    // `answered`, when given, has the button.
    struct YesNo
    {
        std::function<void()> onYes;
        std::function<void()> onNo;
        // The check box ticked when the box was answered, not cancelled.
        std::function<void()> onChecked;
        Answered answered;
    };
    void openMessageBox_YesNo(QWidget *parent, const QString &text, const YesNo &callbacks,
                              QMessageBox::StandardButton closeResult, iconType icon, const QString &informativeText,
                              const QString &title, quint64 eventId, EventMessageCloser *closer);
    void openMessageBox_YesNoCancel(QWidget *parent, const QString &text, const YesNo &callbacks,
                                    QMessageBox::StandardButton closeResult, iconType icon,
                                    const QString &informativeText, const QString &title, quint64 eventId,
                                    EventMessageCloser *closer);
    void openMessageBox_YesNo_withCheckbox(QWidget *parent, const QString &text, const QString &checkBoxText,
                                           const YesNo &callbacks, QMessageBox::StandardButton closeResult,
                                           iconType icon, const QString &informativeText, const QString &title,
                                           quint64 eventId, EventMessageCloser *closer);
    void openMessageBox_YesNoCancel_withCheckbox(QWidget *parent, const QString &text, const QString &checkBoxText,
                                                 const YesNo &callbacks, QMessageBox::StandardButton closeResult,
                                                 iconType icon, const QString &informativeText, const QString &title,
                                                 quint64 eventId, EventMessageCloser *closer);

    virtual void applyStyle(QSharedPointer<QMessageBox> &box) = 0;
    virtual void applyIcon(QSharedPointer<QMessageBox> &box, iconType icon) = 0;

    static const QString showLogButtonText;

protected:
    // Shows the opened dialog, modal or not as asked; its answer is its
    // finished() signal. Tests install a factory that answers here.
    virtual void present(QDialog &dialog, Modality modality);

    QString m_title;
    QIcon m_icon;
    QString m_styleSheet;

private:
    void openYesNoFamily(QWidget *parent, const QString &text, const QString *checkBoxText,
                         QMessageBox::StandardButtons buttons, const YesNo &callbacks,
                         QMessageBox::StandardButton closeResult, iconType icon, const QString &informativeText,
                         const QString &title, quint64 eventId, EventMessageCloser *closer);
    void loadStyleSheet();
    static void setPlainTexts(QMessageBox &box, const QString &text, const QString &informativeText);
    static void giveReadableWidth(QLabel &informativeLabel);
    static constexpr int READABLE_MEASURE_IN_CHARACTERS = 60;

    static QSharedPointer<MessageBoxFactory> instance;
};
