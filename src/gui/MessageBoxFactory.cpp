#include "gui/MessageBoxFactory.h"

#include "gui/EventMessageCloser.h"
#include "gui/GuiLogging.h"
#include "gui/MessageBoxBasic.h"
#include "gui/StyleSheet.h"
#include "gui/VyxMessageBox.h"

#include <QCheckBox>
#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

QSharedPointer<MessageBoxFactory> MessageBoxFactory::instance;

namespace {
// An empty callback means there is nothing to do for that answer; calling it
// would throw out of the event loop.
template<typename Callback, typename... Args>
void runIfSet(const Callback &callback, Args... args)
{
    if (callback)
        callback(args...);
}
} // namespace

const QString MessageBoxFactory::showLogButtonText = QStringLiteral("Show debugging log");

void MessageBoxFactory::setInstance(const QSharedPointer<MessageBoxFactory> &factory)
{
    instance = factory;
}

MessageBoxFactory *MessageBoxFactory::getInstance()
{
    if (!instance) {
        qCDebug(lcGui) << "Warning, MessageBoxStyle not set: use MessageBoxBasic";
        instance = QSharedPointer<MessageBoxBasic>::create();
    }
    return instance.data();
}

void MessageBoxFactory::present(QDialog &dialog, Modality modality)
{
    if (modality == Modality::None) {
        dialog.setWindowModality(Qt::NonModal);
        dialog.show();
        return;
    }
    // Modal to the window it belongs to, not to the application: the tray's
    // menu, and with it Disconnect and Connect, stay the user's.
    dialog.setWindowModality(dialog.parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    dialog.show();
}

void MessageBoxFactory::openMessageBox(const QSharedPointer<QMessageBox> &box, QObject *receiver,
                                       const Answered &answered, Modality modality)
{
    // The connection keeps the box until its answer, and goes with the box
    // or the receiver: a box that outlived its receiver is let go with it.
    QObject::connect(box.data(), &QDialog::finished, receiver, [kept = box, receiver, answered](int answer) mutable {
        // Once: a box ends once however it is told to.
        if (!kept)
            return;
        const QSharedPointer<QMessageBox> box = std::move(kept);
        if (answer != QDialog::Rejected || box->clickedButton()) {
            runIfSet(answered, answer);
            return;
        }
        // Closed by its window frame: the box names the button that
        // stands for it only once its reject() has returned.
        QMetaObject::invokeMethod(
            receiver, [box, answered] { runIfSet(answered, box->result()); }, Qt::QueuedConnection);
    });
    present(*box, modality);
}

void MessageBoxFactory::openDialog(QDialog *dialog, QObject *receiver, const Answered &answered)
{
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    QObject::connect(dialog, &QDialog::finished, receiver, [answered](int result) { runIfSet(answered, result); });
    present(*dialog, Modality::Window);
}

void MessageBoxFactory::loadStyleSheet()
{
    m_styleSheet = StyleSheet::fromResource(QStringLiteral(":/resources/mainwindow.qss"));
}

QSharedPointer<QMessageBox> MessageBoxFactory::getMessageBox(QWidget *parent, const QString &text,
                                                             QMessageBox::StandardButtons buttons, iconType icon,
                                                             const QString &informativeText, const QString &title,
                                                             QMessageBox::StandardButton closeResult, quint64 eventId,
                                                             EventMessageCloser *closer)
{
    QMessageBox *raw =
        closeResult != QMessageBox::NoButton ? new VyxMessageBox(parent, closeResult) : new QMessageBox(parent);
    // Its window may delete it first (a box goes with the window it belongs to).
    QSharedPointer<QMessageBox> box(raw, [guard = QPointer<QMessageBox>(raw)](QMessageBox *) {
        if (guard)
            guard->deleteLater();
    });
    closer->registerMessageBox(eventId, box);
    if (!parent)
        loadStyleSheet();
    applyStyle(box);
    applyIcon(box, icon);
    if (!title.isEmpty())
        box->setWindowTitle(title);
    setPlainTexts(*box, text, informativeText);
    box->setStandardButtons(buttons);
    return box;
}

// Box texts also come from the backend, the engines and servers (errors,
// fatal engine messages, program output), so none is ever taken as rich text:
// a text that looks like HTML shows as written and carries no links.
void MessageBoxFactory::setPlainTexts(QMessageBox &box, const QString &text, const QString &informativeText)
{
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    if (informativeText.isEmpty())
        return;
    box.setInformativeText(informativeText);
    // QMessageBox offers no format for this label; it is found by the name Qt gives it.
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
        giveReadableWidth(*label);
    }
}

// QMessageBox sizes itself to the main text and wraps the explanation into
// that width: a short question over a long explanation made a narrow column
// of many lines. The explanation gets its own width, up to a readable measure.
void MessageBoxFactory::giveReadableWidth(QLabel &informativeLabel)
{
    const QFontMetrics metrics = informativeLabel.fontMetrics();
    const int measure = READABLE_MEASURE_IN_CHARACTERS * metrics.averageCharWidth();
    int widest = 0;
    for (const QString &line : informativeLabel.text().split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    informativeLabel.setMinimumWidth(qMin(widest, measure));
}

QSharedPointer<QMessageBox> MessageBoxFactory::getMessageBoxWithCheckBox(
    QWidget *parent, const QString &text, const QString &checkBoxText, QMessageBox::StandardButtons buttons,
    iconType icon, const QString &informativeText, const QString &title, QMessageBox::StandardButton closeResult,
    quint64 eventId, EventMessageCloser *closer)
{
    QSharedPointer<QMessageBox> box =
        getMessageBox(parent, text, buttons, icon, informativeText, title, closeResult, eventId, closer);
    box->setCheckBox(new QCheckBox(checkBoxText, box.data()));
    return box;
}

QMessageBox *MessageBoxFactory::openBox(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons,
                                        iconType icon, const QString &informativeText, const QString &title,
                                        QMessageBox::StandardButton closeResult, quint64 eventId,
                                        EventMessageCloser *closer, QObject *receiver, const Answered &answered)
{
    const QSharedPointer<QMessageBox> box =
        getMessageBox(parent, text, buttons, icon, informativeText, title, closeResult, eventId, closer);
    openMessageBox(box, receiver, answered);
    return box.data();
}

QMessageBox *MessageBoxFactory::openErrorMessageBox(QWidget *parent, const QString &text,
                                                    const QString &informativeText, const QString &title,
                                                    const LogDialogMaker &showLog, quint64 eventId,
                                                    EventMessageCloser *closer, QObject *receiver,
                                                    const Answered &answered, Modality modality)
{
    const QSharedPointer<QMessageBox> box = getMessageBox(parent, text, QMessageBox::Ok, Critical, informativeText,
                                                          title, QMessageBox::Ok, eventId, closer);
    QPushButton *logButton = showLog ? box->addButton(showLogButtonText, QMessageBox::AcceptRole) : nullptr;
    QMessageBox *const shown = box.data();
    openMessageBox(
        box, receiver,
        [this, shown, logButton, showLog, parent, receiver, answered](int answer) {
            if (logButton && shown->clickedButton() == logButton)
                openDialog(showLog(parent).release(), receiver, {});
            runIfSet(answered, answer);
        },
        modality);
    return shown;
}

void MessageBoxFactory::openYesNoFamily(QWidget *parent, const QString &text, const QString *checkBoxText,
                                        QMessageBox::StandardButtons buttons, const YesNo &callbacks,
                                        QMessageBox::StandardButton closeResult, iconType icon,
                                        const QString &informativeText, const QString &title, quint64 eventId,
                                        EventMessageCloser *closer)
{
    const QSharedPointer<QMessageBox> box =
        checkBoxText ? getMessageBoxWithCheckBox(parent, text, *checkBoxText, buttons, icon, informativeText, title,
                                                 closeResult, eventId, closer)
                     : getMessageBox(parent, text, buttons, icon, informativeText, title, closeResult, eventId, closer);
    const QMessageBox *const shown = box.data();
    // The box carries the callbacks: they hold what they need.
    openMessageBox(box, box.data(), [shown, buttons, callbacks](int answer) {
        if (answer == QMessageBox::Yes)
            runIfSet(callbacks.onYes);
        else if (answer == QMessageBox::No)
            runIfSet(callbacks.onNo);
        const bool cancelled = buttons.testFlag(QMessageBox::Cancel) && answer == QMessageBox::Cancel;
        if (!cancelled && shown->checkBox() && shown->checkBox()->isChecked())
            runIfSet(callbacks.onChecked);
        runIfSet(callbacks.answered, answer);
    });
}

void MessageBoxFactory::openMessageBox_YesNo(QWidget *parent, const QString &text, const YesNo &callbacks,
                                             QMessageBox::StandardButton closeResult, iconType icon,
                                             const QString &informativeText, const QString &title, quint64 eventId,
                                             EventMessageCloser *closer)
{
    openYesNoFamily(parent, text, nullptr, QMessageBox::Yes | QMessageBox::No, callbacks, closeResult, icon,
                    informativeText, title, eventId, closer);
}

void MessageBoxFactory::openMessageBox_YesNoCancel(QWidget *parent, const QString &text, const YesNo &callbacks,
                                                   QMessageBox::StandardButton closeResult, iconType icon,
                                                   const QString &informativeText, const QString &title,
                                                   quint64 eventId, EventMessageCloser *closer)
{
    openYesNoFamily(parent, text, nullptr, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, callbacks,
                    closeResult, icon, informativeText, title, eventId, closer);
}

void MessageBoxFactory::openMessageBox_YesNo_withCheckbox(QWidget *parent, const QString &text,
                                                          const QString &checkBoxText, const YesNo &callbacks,
                                                          QMessageBox::StandardButton closeResult, iconType icon,
                                                          const QString &informativeText, const QString &title,
                                                          quint64 eventId, EventMessageCloser *closer)
{
    openYesNoFamily(parent, text, &checkBoxText, QMessageBox::Yes | QMessageBox::No, callbacks, closeResult, icon,
                    informativeText, title, eventId, closer);
}

void MessageBoxFactory::openMessageBox_YesNoCancel_withCheckbox(QWidget *parent, const QString &text,
                                                                const QString &checkBoxText, const YesNo &callbacks,
                                                                QMessageBox::StandardButton closeResult, iconType icon,
                                                                const QString &informativeText, const QString &title,
                                                                quint64 eventId, EventMessageCloser *closer)
{
    openYesNoFamily(parent, text, &checkBoxText, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, callbacks,
                    closeResult, icon, informativeText, title, eventId, closer);
}
