#pragma once

// What the OpenConnect driver asks of a connection's transport. The
// connection's parameters answer it beside their own interface, so that the
// driver needs nothing of the layers that define them.
class OpenConnectTransport
{
public:
    // The engine has no proxy support: such a transport is refused at start.
    virtual bool usesProxy() const = 0;

protected:
    // Never deleted through this interface.
    ~OpenConnectTransport() = default;
};
