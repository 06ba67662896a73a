#pragma once

#include <QString>

class QLabel;

// The line next to a field that says why its value is refused: OK or Save
// greyed out without a word leaves the user guessing. The line's red comes
// from the dialog's style sheet.
namespace InputRefusal {

// Shows the reason in the line; an empty reason hides it.
void show(QLabel &line, const QString &reason);

// Keeps a line's room in the layout while it is hidden, so that a small
// dialog keeps its size and its buttons their place whether a reason shows.
void reserveRoom(QLabel &line);

} // namespace InputRefusal
