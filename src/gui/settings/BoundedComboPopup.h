#pragma once

#include <QObject>

class QComboBox;

// Keeps a combo box's list within the window the combo box is in, from the
// combo box's left edge: the style would otherwise widen the
// list to its longest item, and a name of thousands of characters (typed by
// the user) would make it span the screen. Longer items are cut at the list's
// edge.
class BoundedComboPopup : public QObject
{
    Q_OBJECT

public:
    static void attach(QComboBox &combo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit BoundedComboPopup(QComboBox &combo);

    QComboBox &m_combo;
};
