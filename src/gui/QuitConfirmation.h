#pragma once

#include <QCoreApplication>

#include <functional>

class QObject;
class QWidget;

// The question before quitting while a connection runs or starts, asked the
// same way from the tray and from a window.
class QuitConfirmation
{
    Q_DECLARE_TR_FUNCTIONS(QuitConfirmation)

public:
    // Opens the question over the parent window (none: over the
    // application); Yes runs `onYes` in `receiver`'s context, while it lives.
    // No and closing the box keep the application running, as does the
    // parent going first.
    static void ask(QWidget *parent, QObject *receiver, const std::function<void()> &onYes);
};
