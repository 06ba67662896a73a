#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace ModalAnswer {
// The acts scheduled that have not run yet.
inline int &pending()
{
    static int count = 0;
    return count;
}

inline void actWhenModal(const std::function<void(QWidget &)> &act, int attempts)
{
    QTimer::singleShot(0, qApp, [act, attempts] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            --pending();
            act(*modal);
        } else if (attempts > 0) {
            actWhenModal(act, attempts - 1);
        } else {
            --pending();
            qWarning("whenModal: no modal dialog appeared");
        }
    });
}
} // namespace ModalAnswer

// Acts on the next modal dialog as soon as it is up (opened, or its event
// loop runs); an action that closes the dialog answers it. Driven by events,
// never by waiting.
inline void whenModal(const std::function<void(QWidget &)> &act, int attempts = 100)
{
    ++ModalAnswer::pending();
    ModalAnswer::actWhenModal(act, attempts);
}

// Lets the events run until every act scheduled by whenModal has run: a
// dialog is opened, not run, so its answer comes after the call that opened
// it returns.
inline bool modalActsDone()
{
    return QTest::qWaitFor([] { return ModalAnswer::pending() == 0; });
}
