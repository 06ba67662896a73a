#pragma once

#include <QObject>

class QComboBox;
class QWidget;

// Keeps a combo box's list within the window the combo box is in, from the
// combo box's left edge, and at the usual height of the combo box's visible
// rows, below the combo box (above it where the screen ends), within the
// screen's free area: the style would otherwise widen the list to its
// longest item, so that a name of thousands of characters (typed by the
// user) would make it span the screen, and make a long list (the countries)
// as high as the screen. Longer items are cut at the list's edge; more items
// scroll. Every window attaches it to every combo box of its own.
class BoundedComboPopup : public QObject
{
    Q_OBJECT

public:
    // Every combo box of the widget, as the form made them.
    static void attachAll(QWidget &widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit BoundedComboPopup(QComboBox &combo);
    static void attach(QComboBox &combo);

    QComboBox &m_combo;
};
