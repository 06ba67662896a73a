/*
 * Bounds text to a measure of 100 average characters of the tool-tip font and to eight lines. Each
 * newline-separated paragraph stays whole if it fits; otherwise SiteName::fitted wraps it into at
 * most the lines still free.
 */
#include "gui/ToolTipText.h"

#include "gui/SiteName.h"

#include <QFontMetrics>
#include <QStringList>
#include <QToolTip>

QString ToolTipText::bounded(const QString &text)
{
    const QFont font = QToolTip::font();
    const QFontMetrics metrics(font);
    const int width = metrics.averageCharWidth() * MEASURE_CHARACTERS;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    QStringList lines;
    for (int index = 0; index < paragraphs.size(); ++index) {
        // Once eight lines are filled, the remaining paragraphs are joined with spaces onto the
        // last line and elided together.
        if (lines.size() == LINES) {
            // The last line says that more follows.
            const QString rest = paragraphs.mid(index).join(QLatin1Char(' '));
            lines.last() = metrics.elidedText(lines.last() + QLatin1Char(' ') + rest, Qt::ElideRight, width);
            break;
        }
        const QString &paragraph = paragraphs.at(index);
        if (metrics.horizontalAdvance(paragraph) <= width)
            lines << paragraph;
        else
            lines << SiteName::fitted(paragraph, font, width, LINES - lines.size()).split(QLatin1Char('\n'));
    }
    return lines.join(QLatin1Char('\n'));
}

QString ToolTipText::oneLine(const QString &text, int characters)
{
    const QFont font = QToolTip::font();
    return SiteName::fitted(text, font, QFontMetrics(font).averageCharWidth() * characters, 1);
}
