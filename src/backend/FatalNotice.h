#pragma once

#include <QObject>

class ErrorMessage;
class VpnFrontend;

// Hands fatal notices to the frontend from the event loop, once every handler
// of the engine event being handled (its end among them) has run and put the
// system back: the frontend may hold the user in a modal box with a notice.
// Notices still on their way when this object goes are dropped with it.
class FatalNotice : public QObject
{
    Q_OBJECT

public:
    explicit FatalNotice(VpnFrontend &frontend);

    void post(const ErrorMessage &notice);

private:
    VpnFrontend &m_frontend;
};
