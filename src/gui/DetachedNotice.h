#pragma once

#include "core/ErrorMessage.h"

#include <QObject>
#include <QSharedPointer>

class QMessageBox;

// A notice of the backend in a box of its own: without a parent window, and
// shown without blocking its caller (the backend's dispatcher). The tray
// presents an end's notice this way when no main window is attached.
// The user's answer, its button or its window frame, is announced once; a
// notice withdrawn (answered elsewhere, or taken over by a window) goes
// without one.
class DetachedNotice : public QObject
{
    Q_OBJECT

public:
    explicit DetachedNotice(QObject *parent = nullptr);
    ~DetachedNotice() override;

    // Shows the notice; the one shown already is left as it is, another one
    // replaced.
    void present(const ErrorMessage &message);
    // Closes the box without an answer; nothing when none is shown.
    void withdraw();
    // Withdraws the notice of that event, if it is the one shown.
    void withdraw(quint64 eventId);
    // Puts the shown box in front of the other windows; false when none is shown.
    bool bringForward() const;

signals:
    void answered(quint64 eventId);

private:
    QSharedPointer<QMessageBox> m_box;
    quint64 m_eventId = 0;
};
