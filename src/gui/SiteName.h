#pragma once

#include <QString>

class QFont;
class QLabel;

// A site's country and city as the window shows them: within a room that
// no catalogue or user may widen (a dedicated-IP site's name is the
// user's own), broken between words onto two lines at most, the rest elided.
class SiteName
{
public:
    // The most a name may take across in a label, in that font.
    static int room(const QFont &font);
    // The most a name may take across in a map's callout, which stands
    // over the map with room to spare.
    static int calloutRoom(const QFont &font);
    // The name broken into lines of at most `width` pixels in that font, at
    // most `lines` of them, the last elided when the name goes on.
    static QString fitted(const QString &name, const QFont &font, int width, int lines = LINES);
    // Shows the name in the label within its room and its maximum width; an
    // elided name is whole in the label's tool tip, as far as one holds it.
    static void show(QLabel &label, const QString &name);

private:
    // The name as a tool tip shows it: broken into lines, and elided after a
    // few hundred characters. A tool tip as long as a name of thousands would
    // be taller than the screen and start above it, where its beginning
    // cannot be read.
    static QString toolTip(const QString &name);

    static const int LINES = 2;
};
