/*
 * Checks the ConnectVia and OpenConnectConnectVia singletons. Each of four exact texts maps to one
 * shared instance with a fixed type number, protocol and proxy flag, and parsing that instance's
 * text gives the same address back. Each `_data` slot fills rows that the slot of the same name
 * without the suffix fetches by column name. Unknown texts fall back, ConnectVia to UDP and
 * OpenConnectConnectVia to TCP, after a debug line that the test expects word for word.
 */
#include "catalogue/OpenConnectConnectVia.h"
#include "openvpn/ConnectVia.h"

#include <QTest>

class TestConnectVia : public QObject
{
    Q_OBJECT

private slots:
    void singletons_data()
    {
        // The row carries the singleton's address, so the slot can check identity as well as
        // value.
        QTest::addColumn<const ConnectVia *>("via");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("proxy");
        // Type numbers run 0 to 3 in row order. The protocol is cast to int so that both sides of
        // QCOMPARE have the same type.
        QTest::newRow("udp") << &ConnectVia::UDP() << "UDP" << 0 << int(HalvorixServerSite::UDP) << false;
        QTest::newRow("tcp") << &ConnectVia::TCP() << "TCP" << 1 << int(HalvorixServerSite::TCP) << false;
        // Only the two proxy kinds have the proxy flag set, and both of them still use TCP as
        // their protocol.
        QTest::newRow("stealth") << &ConnectVia::TCP_WITH_STEALTH_PROXY() << "TCP_WITH_STEALTH_PROXY" << 2
                                 << int(HalvorixServerSite::TCP) << true;
        QTest::newRow("custom") << &ConnectVia::TCP_WITH_CUSTOM_PROXY() << "TCP_WITH_CUSTOM_PROXY" << 3
                                << int(HalvorixServerSite::TCP) << true;
    }

    void singletons()
    {
        QFETCH(const ConnectVia *, via);
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(int, protocol);
        QFETCH(bool, proxy);
        QCOMPARE(via->toString(), text);
        QCOMPARE(int(via->getType()), type);
        QCOMPARE(int(via->getProtocol()), protocol);
        QCOMPARE(via->isProxy(), proxy);
        // This compares addresses: fromString must return the very singleton, not an equal copy.
        QCOMPARE(&ConnectVia::fromString(text), via);
        QVERIFY(ConnectVia::fromString(via->toString()) == *via);
    }

    void unknownTextsGiveUdp_data()
    {
        QTest::addColumn<QString>("text");
        // Matching is exact and case-sensitive, so lower case, empty, null, other and space-padded
        // names all miss.
        QTest::newRow("lower case") << "udp";
        QTest::newRow("lower case stealth") << "tcp_with_stealth_proxy";
        QTest::newRow("empty") << "";
        QTest::newRow("null") << QString();
        QTest::newRow("other") << "HTTP";
        QTest::newRow("padded") << " TCP";
    }

    void unknownTextsGiveUdp()
    {
        QFETCH(QString, text);
        // The expected line must match byte for byte, including the function-signature prefix and
        // the two spaces before the quoted text. A null QString quotes as "" just as an empty one
        // does.
        const QByteArray line =
            "static const ConnectVia &ConnectVia::fromString(const QString &) Unexpected switch name:  \""
            + text.toUtf8() + '"';
        // QTest::ignoreMessage also fails the test if the message is never emitted, so the
        // fallback must log.
        QTest::ignoreMessage(QtDebugMsg, line.constData());
        QCOMPARE(&ConnectVia::fromString(text), &ConnectVia::UDP());
    }

    void equalityIsByTextForm()
    {
        QVERIFY(ConnectVia::UDP() == ConnectVia::UDP());
        QVERIFY(ConnectVia::UDP() != ConnectVia::TCP());
        // The stealth and custom kinds share a protocol and a proxy flag yet compare unequal, so
        // those fields alone do not decide equality.
        QVERIFY(ConnectVia::TCP_WITH_STEALTH_PROXY() != ConnectVia::TCP_WITH_CUSTOM_PROXY());
    }

    void travelsInAVariantUnderItsName()
    {
        // The pointer type must be registered under the name "ConnectVia*" so that lookups by type
        // name find it.
        QVERIFY(QMetaType::type("ConnectVia*") != QMetaType::UnknownType);
        const QVariant variant = QVariant::fromValue(&ConnectVia::TCP());
        QCOMPARE(variant.value<const ConnectVia *>(), &ConnectVia::TCP());
    }

    void openConnectSingletons_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("protocol");
        QTest::newRow("udp") << "UDP" << 0 << int(HalvorixServerSite::UDP);
        QTest::newRow("tcp") << "TCP" << 1 << int(HalvorixServerSite::TCP);
        QTest::newRow("stealth") << "TCP_WITH_STEALTH_PROXY" << 2 << int(HalvorixServerSite::TCP);
        QTest::newRow("custom") << "TCP_WITH_CUSTOM_PROXY" << 3 << int(HalvorixServerSite::TCP);
    }

    void openConnectSingletons()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(int, protocol);
        const OpenConnectConnectVia &via = OpenConnectConnectVia::fromString(text);
        QCOMPARE(via.toString(), text);
        QCOMPARE(int(via.getType()), type);
        QCOMPARE(int(via.getProtocol()), protocol);
        // Parsing the text a singleton gives back must return that same singleton's address.
        QCOMPARE(&OpenConnectConnectVia::fromString(via.toString()), &via);
    }

    void openConnectAccessorsAreTheParsedSingletons()
    {
        QCOMPARE(&OpenConnectConnectVia::UDP(), &OpenConnectConnectVia::fromString(QStringLiteral("UDP")));
        QCOMPARE(&OpenConnectConnectVia::TCP(), &OpenConnectConnectVia::fromString(QStringLiteral("TCP")));
        QCOMPARE(&OpenConnectConnectVia::TCP_WITH_STEALTH_PROXY(),
                 &OpenConnectConnectVia::fromString(QStringLiteral("TCP_WITH_STEALTH_PROXY")));
        QCOMPARE(&OpenConnectConnectVia::TCP_WITH_CUSTOM_PROXY(),
                 &OpenConnectConnectVia::fromString(QStringLiteral("TCP_WITH_CUSTOM_PROXY")));
        QVERIFY(OpenConnectConnectVia::UDP() != OpenConnectConnectVia::TCP());
    }

    void openConnectUnknownTextsGiveTcp_data()
    {
        QTest::addColumn<QString>("text");
        // Unlike ConnectVia, an unknown text falls back to TCP here.
        QTest::newRow("lower case udp") << "udp";
        QTest::newRow("empty") << "";
        QTest::newRow("other") << "SSL";
    }

    void openConnectUnknownTextsGiveTcp()
    {
        QFETCH(QString, text);
        // The adjacent literals join into one string, giving the same message shape with the
        // OpenConnectConnectVia signature.
        const QByteArray line =
            "static const OpenConnectConnectVia &OpenConnectConnectVia::fromString(const QString &) "
            "Unexpected switch name:  \""
            + text.toUtf8() + '"';
        QTest::ignoreMessage(QtDebugMsg, line.constData());
        QCOMPARE(&OpenConnectConnectVia::fromString(text), &OpenConnectConnectVia::TCP());
    }
};

// This runs under a QCoreApplication with no GUI. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestConnectVia)
#include "tst_connectvia.moc"
