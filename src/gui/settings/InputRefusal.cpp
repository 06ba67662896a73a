/*
 * Shows or hides a reason line depending on whether its text is empty, and keeps a hidden line's
 * height in the layout.
 */
#include "gui/settings/InputRefusal.h"

#include <QLabel>

namespace InputRefusal {

void show(QLabel &line, const QString &reason)
{
    line.setText(reason);
    line.setVisible(!reason.isEmpty());
}

void reserveRoom(QLabel &line)
{
    QSizePolicy policy = line.sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    line.setSizePolicy(policy);
    line.setMinimumHeight(line.fontMetrics().lineSpacing());
}

} // namespace InputRefusal
