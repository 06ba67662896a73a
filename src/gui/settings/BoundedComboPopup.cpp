#include "gui/settings/BoundedComboPopup.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>

BoundedComboPopup::BoundedComboPopup(QComboBox &combo)
    : QObject(&combo)
    , m_combo(combo)
{
}

void BoundedComboPopup::attach(QComboBox &combo)
{
    // A list of the combo box's visible rows, below it (above it where the
    // screen ends) and within the screen's free area, rather than one laid
    // over the combo box, as high as the screen for a long list.
    combo.setStyleSheet(combo.styleSheet() + QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // The list's frame is made with the view and lives as long as the combo box.
    combo.view()->parentWidget()->installEventFilter(new BoundedComboPopup(combo));
}

void BoundedComboPopup::attachAll(QWidget &widget)
{
    for (QComboBox *combo : widget.findChildren<QComboBox *>())
        attach(*combo);
}

bool BoundedComboPopup::eventFilter(QObject *watched, QEvent *event)
{
    auto *popup = qobject_cast<QWidget *>(watched);
    if (!popup || event->type() != QEvent::Show)
        return false;
    const int left = m_combo.mapToGlobal(QPoint(0, 0)).x();
    const int right = qMax(left + m_combo.width(), m_combo.window()->geometry().right() + 1);
    if (popup->x() >= left && popup->geometry().right() < right)
        return false;
    popup->setGeometry(left, popup->y(), qMin(popup->width(), right - left), popup->height());
    return false;
}
