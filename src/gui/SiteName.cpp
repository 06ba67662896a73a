#include "gui/SiteName.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTextLayout>
#include <QToolTip>

namespace {
// About the widest word of the catalogue's site and country names.
const int ROOM_CHARACTERS = 14;
const int CALLOUT_ROOM_CHARACTERS = 24;
// A tool tip holds a name of a few hundred characters whole.
const int TOOL_TIP_ROOM_CHARACTERS = 48;
const int TOOL_TIP_LINES = 8;
const QChar ELLIPSIS(0x2026);
} // namespace

int SiteName::room(const QFont &font)
{
    return QFontMetrics(font).averageCharWidth() * ROOM_CHARACTERS;
}

int SiteName::calloutRoom(const QFont &font)
{
    return QFontMetrics(font).averageCharWidth() * CALLOUT_ROOM_CHARACTERS;
}

QString SiteName::fitted(const QString &name, const QFont &font, int width, int lines)
{
    const QString text = name.simplified();
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (shown.size() + 1 == lines) {
            // The last line takes the rest, elided.
            shown << QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        shown << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return shown.join(QLatin1Char('\n'));
}

void SiteName::show(QLabel &label, const QString &name)
{
    const QMargins margins = label.contentsMargins();
    const int width = qMin(room(label.font()), label.maximumWidth() - margins.left() - margins.right());
    const QString shown = fitted(name, label.font(), width);
    // Broken here: the label's own wrapping would widen it for a long word.
    label.setWordWrap(false);
    label.setText(shown);
    label.setToolTip(shown.contains(ELLIPSIS) ? toolTip(name) : QString());
}

QString SiteName::toolTip(const QString &name)
{
    const QFont font = QToolTip::font();
    return fitted(name, font, QFontMetrics(font).averageCharWidth() * TOOL_TIP_ROOM_CHARACTERS, TOOL_TIP_LINES);
}
