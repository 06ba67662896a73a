#include "PlaceholderTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QWidget>

namespace {

const QString PLACEHOLDER = QStringLiteral("TODO");

// What the widget itself shows as text.
QStringList textsOf(const QWidget &widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(&widget))
        return {label->text()};
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        return {button->text()};
    if (const auto *edit = qobject_cast<const QLineEdit *>(&widget))
        return {edit->text()};
    if (const auto *list = qobject_cast<const QComboBox *>(&widget))
        return {list->currentText()};
    if (const auto *group = qobject_cast<const QGroupBox *>(&widget))
        return {group->title()};
    // Every tab's label counts, not only the current tab's.
    if (const auto *tabs = qobject_cast<const QTabBar *>(&widget)) {
        QStringList texts;
        for (int index = 0; index < tabs->count(); ++index)
            texts << tabs->tabText(index);
        return texts;
    }
    return {};
}

QString nameOf(const QWidget &widget)
{
    // Unnamed widgets are reported by class name, e.g. "QLabel".
    return widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : widget.objectName();
}

void collect(const QWidget &window, const QWidget &widget, QStringList &found)
{
    for (const QString &text : textsOf(widget)) {
        if (text.trimmed().startsWith(PLACEHOLDER))
            found << nameOf(window) + QLatin1Char('/') + nameOf(widget) + QStringLiteral(": ") + text;
    }
}

} // namespace

QStringList PlaceholderTexts::shown()
{
    QStringList found;
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            found << in(*window);
    }
    return found;
}

QStringList PlaceholderTexts::in(const QWidget &window)
{
    QStringList found;
    if (window.windowTitle().trimmed().startsWith(PLACEHOLDER))
        found << nameOf(window) + QStringLiteral(": ") + window.windowTitle();
    collect(window, window, found);
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        // Visibility is relative to the window, so a dialog not yet shown still yields its texts.
        if (widget->isVisibleTo(&window))
            collect(window, *widget, found);
    }
    return found;
}
