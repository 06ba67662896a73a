/*
 * Paints a plain one-line label whose text is shortened to the width available. shownText prefers
 * a cut after a whole word, falling back to Qt's elision, and paintEvent draws its result in the
 * contents area.
 */
#include "gui/ElidingLabel.h"

#include <QPainter>
#include <QStyle>

ElidingLabel::ElidingLabel(QWidget *parent)
    : QLabel(parent)
{
    // Plain text keeps the drawn string the same as the one measured with the font metrics.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QString ElidingLabel::shownText(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    // The longest run of whole words that fits with the ellipsis after it.
    for (int end = text.lastIndexOf(QLatin1Char(' ')); end > 0; end = text.lastIndexOf(QLatin1Char(' '), end - 1)) {
        QString words = text.left(end);
        while (words.endsWith(QLatin1Char(' ')) || words.endsWith(QLatin1Char(',')) || words.endsWith(QLatin1Char(':')))
            words.chop(1);
        if (!words.isEmpty() && metrics.horizontalAdvance(words + ellipsis) <= width)
            return words + ellipsis;
    }
    // No whole-word prefix fits, so Qt's elision may cut inside the first word.
    return metrics.elidedText(text, Qt::ElideRight, width);
}

QSize ElidingLabel::minimumSizeHint() const
{
    // Any width: the text shortens to it.
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The same width that is drawn into is passed to shownText, margins taken off every side.
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(),
                          shownText(text(), fontMetrics(), area.width()), foregroundRole());
}
