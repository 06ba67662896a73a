/*
 * Defines the four ways an OpenConnect connection can be routed, each as a single object. Each
 * object is an anonymous subclass that fixes its type, its HalvorixServerSite protocol and its
 * name. The named accessors return function-local statics, which C++ initializes once on first
 * call, and fromString searches those four by name.
 */
#include "catalogue/OpenConnectConnectVia.h"

#include "catalogue/CatalogueLogging.h"

#include <QDebug>

namespace {

class OpenConnectConnectViaUdp final : public OpenConnectConnectVia
{
public:
    OpenConnectConnectViaUdp()
        : OpenConnectConnectVia(Udp, HalvorixServerSite::UDP)
    {
    }
    QString toString() const override { return QStringLiteral("UDP"); }
};

class OpenConnectConnectViaTcp final : public OpenConnectConnectVia
{
public:
    OpenConnectConnectViaTcp()
        : OpenConnectConnectVia(Tcp, HalvorixServerSite::TCP)
    {
    }
    QString toString() const override { return QStringLiteral("TCP"); }
};

class OpenConnectConnectViaTcpWithStealthProxy final : public OpenConnectConnectVia
{
public:
    // Both proxy routes run over TCP, so getProtocol alone cannot tell them from plain TCP;
    // getType can.
    OpenConnectConnectViaTcpWithStealthProxy()
        : OpenConnectConnectVia(TcpWithStealthProxy, HalvorixServerSite::TCP)
    {
    }
    QString toString() const override { return QStringLiteral("TCP_WITH_STEALTH_PROXY"); }
};

class OpenConnectConnectViaTcpWithCustomProxy final : public OpenConnectConnectVia
{
public:
    OpenConnectConnectViaTcpWithCustomProxy()
        : OpenConnectConnectVia(TcpWithCustomProxy, HalvorixServerSite::TCP)
    {
    }
    QString toString() const override { return QStringLiteral("TCP_WITH_CUSTOM_PROXY"); }
};

} // namespace

OpenConnectConnectVia::OpenConnectConnectVia(Type type, HalvorixServerSite::Protocol protocol)
    : m_type(type)
    , m_protocol(protocol)
{
}

const OpenConnectConnectVia &OpenConnectConnectVia::UDP()
{
    // Created on first call and returned by reference for the rest of the program.
    static const OpenConnectConnectViaUdp instance;
    return instance;
}

const OpenConnectConnectVia &OpenConnectConnectVia::TCP()
{
    static const OpenConnectConnectViaTcp instance;
    return instance;
}

const OpenConnectConnectVia &OpenConnectConnectVia::TCP_WITH_STEALTH_PROXY()
{
    static const OpenConnectConnectViaTcpWithStealthProxy instance;
    return instance;
}

const OpenConnectConnectVia &OpenConnectConnectVia::TCP_WITH_CUSTOM_PROXY()
{
    static const OpenConnectConnectViaTcpWithCustomProxy instance;
    return instance;
}

const OpenConnectConnectVia &OpenConnectConnectVia::fromString(const QString &name)
{
    // Matching is exact and case-sensitive: "TCP_WITH_CUSTOM_PROXY" finds that route, but "udp"
    // finds nothing and falls back to TCP.
    for (const OpenConnectConnectVia *via : {&UDP(), &TCP(), &TCP_WITH_STEALTH_PROXY(), &TCP_WITH_CUSTOM_PROXY()}) {
        if (via->toString() == name)
            return *via;
    }
    qCDebug(lcCatalogue) << "static const OpenConnectConnectVia &OpenConnectConnectVia::fromString(const QString &)"
                         << "Unexpected switch name: " << name;
    // An unknown name is logged and mapped to TCP instead of failing.
    return TCP();
}

OpenConnectConnectVia::Type OpenConnectConnectVia::getType() const
{
    return m_type;
}

HalvorixServerSite::Protocol OpenConnectConnectVia::getProtocol() const
{
    return m_protocol;
}

bool OpenConnectConnectVia::operator==(const OpenConnectConnectVia &other) const
{
    // Equality is by identity, not by fields: two objects with the same type and protocol are
    // equal only if they are the same instance.
    return this == &other;
}

bool OpenConnectConnectVia::operator!=(const OpenConnectConnectVia &other) const
{
    return !(*this == other);
}
