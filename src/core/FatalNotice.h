#pragma once

#include <QObject>

#include <functional>

class ErrorMessage;
class VpnFrontend;

// Tells the user of a failed connection from the event loop, once every
// handler of the engine event being handled (its end among them) has run and
// put the system back: the user may be held in a modal box with the notice.
// Notices still on their way when this object goes are dropped with it.
class FatalNotice : public QObject
{
    Q_OBJECT

public:
    explicit FatalNotice(VpnFrontend &frontend);

    // The frontend's notice of a fatal error.
    void post(const ErrorMessage &notice);
    // A notice that an engine driver shows in a box of its own.
    void post(std::function<void()> show);

private:
    VpnFrontend &m_frontend;
};
