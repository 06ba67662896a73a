#pragma once

#include <QStringList>

// The texts on the screen that are still a form's design-time placeholder,
// which every such text begins with ("TODO: Germany"): in every shown window,
// of its shown labels, buttons, fields, drop-down lists, group boxes and tabs,
// and its title. One entry each, "window/object: text". The GUI tests and the
// GUI driver's commands walk the screen with it whenever they look at it.
class QWidget;

namespace PlaceholderTexts {

QStringList shown();
// Those the window shows, or would once shown (a dialog before its exec()).
QStringList in(const QWidget &window);

} // namespace PlaceholderTexts
