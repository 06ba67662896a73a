#pragma once

#include <QString>

class QFont;

// A text as the tray's tool tip or notification shows it, bounded as the
// window's tool tips are: eight lines at most, the last elided when the text
// goes on, and a line too wide for a readable measure broken into lines. A
// text of thousands of characters (a site the user named, a server's own
// words) would otherwise be taller or wider than the screen, its beginning
// out of sight. Lines within the measure stay exactly as they are.
class ToolTipText
{
public:
    // Room for a name within a line, beside the line's other words.
    static const int NAME_CHARACTERS = 48;

    static QString bounded(const QString &text);
    // A text within one such line, or within that many characters' room,
    // elided when longer.
    static QString oneLine(const QString &text, int characters = MEASURE_CHARACTERS);

private:
    static const int MEASURE_CHARACTERS = 100;
    static const int LINES = 8;
};
