#pragma once

#include <QColor>
#include <QImage>
#include <QtGlobal>

// Whether two pictures are the same but for small differences of colour (no
// channel of a pixel differs by more than `steps`), as rendering leaves
// between two ways of drawing one thing.
inline bool sameColours(const QImage &a, const QImage &b, int steps)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (qAbs(p.red() - q.red()) > steps || qAbs(p.green() - q.green()) > steps
                || qAbs(p.blue() - q.blue()) > steps)
                return false;
        }
    }
    return true;
}
