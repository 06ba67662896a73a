/*
 * Tests the text helpers the OpenConnect driver relies on: a line buffer that splits the engine's
 * byte stream into trimmed lines and drops overlong ones, and static parsers that pull the
 * progress text, cipher suite, byte counters, local address and error status out of single lines.
 * The Fields struct and parse() bring both record parsers to one shape, so one data table covers
 * both. Each slot builds its own buffer or calls the parsers directly, so no state carries between
 * tests.
 */
#include "openconnect/OpenConnectLineBuffer.h"
#include "openconnect/OpenConnectProgress.h"

#include <QTest>

// Chooses which parser records() runs; the metatype declaration lets it serve as a QTest data
// column.
enum class Record { CipherSuite, ByteCounts };
Q_DECLARE_METATYPE(Record)

class TestOpenConnectProgress : public QObject
{
    Q_OBJECT

    struct Fields
    {
        bool valid;
        // The TLS version or the bytes received. Numbers are kept as decimal strings so both
        // records compare as text.
        QString first;
        QString second;
    };

    static Fields parse(Record record, const QString &text)
    {
        if (record == Record::CipherSuite) {
            const OpenConnectProgress::Cipher cipher = OpenConnectProgress::parseCipherSuite(text);
            return {cipher.valid, cipher.tlsVersion, cipher.cipher};
        }
        const OpenConnectProgress::Counters counters = OpenConnectProgress::parseByteCounts(text);
        return {counters.valid, QString::number(counters.received), QString::number(counters.sent)};
    }

private slots:
    void lineFraming()
    {
        OpenConnectLineBuffer buffer;
        // A fragment without a newline is held back, not returned, until a later append completes
        // it.
        QCOMPARE(buffer.append("CSTP con"), QList<QByteArray>());
        // Trailing "\r" and surrounding spaces are trimmed, and the blank line between two
        // newlines comes out as an empty entry, while "third" waits for its newline.
        QCOMPARE(buffer.append("nected\n  second \r\n\nthird"), QList<QByteArray>({"CSTP connected", "second", ""}));
        QCOMPARE(buffer.append("\n"), QList<QByteArray>({"third"}));
    }

    void overlongLineIsDroppedAndTheStreamRecovers()
    {
        OpenConnectLineBuffer buffer;
        // Eight quarters make twice MAX_LINE_LENGTH with no newline, yet the line counts as
        // dropped only once, however long it grows.
        const QByteArray chunk(OpenConnectLineBuffer::MAX_LINE_LENGTH / 4, 'a');
        for (int i = 0; i < 8; ++i)
            QVERIFY(buffer.append(chunk).isEmpty());
        QCOMPARE(buffer.droppedLines(), 1);
        // "tail" ends the dropped line and is discarded with it, so only "next" comes out as a
        // whole line.
        QCOMPARE(buffer.append("tail\nnext\n"), QList<QByteArray>({"next"}));
        const QByteArray exact(OpenConnectLineBuffer::MAX_LINE_LENGTH, 'b');
        // A line of exactly MAX_LINE_LENGTH is still accepted, so the limit is inclusive, and the
        // drop count stays at 1.
        QCOMPARE(buffer.append(exact + "\n"), QList<QByteArray>({exact}));
        QCOMPARE(buffer.droppedLines(), 1);
    }

    void progressText_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray(">VPNINFO_PROGRESS CSTP connected") << "CSTP connected";
        // The explicit length 25 (18 for the keyword and space, 3, the NUL, 3) keeps the bytes
        // after the NUL, which the C-string constructor would cut off; the text must still end at
        // the NUL.
        QTest::newRow("nul ends it") << QByteArray(">VPNINFO_PROGRESS abc\0def", 25) << "abc";
        QTest::newRow("latin-1") << QByteArray(">VPNINFO_PROGRESS caf\xe9") << QString("caf") + QChar(0xE9);
        QTest::newRow("keyword only") << QByteArray(">VPNINFO_PROGRESS") << "";
    }

    void progressText()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, text);
        QCOMPARE(OpenConnectProgress::progressText(line), text);
    }

    // The two records a progress line carries: whether the text parses, and
    // the record's two fields (the TLS version and the cipher; the bytes
    // received and sent).
    void records_data()
    {
        QTest::addColumn<Record>("record");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // "TLS1.2" becomes "TLSv1.2", and the cipher joins the second group's first word, ECDHE,
        // to the last group.
        QTest::newRow("cipher suite: TLS 1.2")
            << Record::CipherSuite << "CSTP Ciphersuite: (TLS1.2)-(ECDHE-RSA-SECP256R1)-(AES-256-GCM)" << true
            << "TLSv1.2"
            << "ECDHE-AES-256-GCM";
        // With four groups the third, the signature group, is skipped, and the cipher still comes
        // from the second and last groups.
        QTest::newRow("cipher suite: TLS 1.3 with signature group")
            << Record::CipherSuite << "CSTP Ciphersuite: (TLS1.3)-(ECDHE-SECP256R1)-(RSA-PSS-RSAE-SHA256)-(AES-256-GCM)"
            << true << "TLSv1.3"
            << "ECDHE-AES-256-GCM";
        // A trailing space after the last group does not spoil the parse.
        QTest::newRow("cipher suite: chacha")
            << Record::CipherSuite << "CSTP Ciphersuite: (TLS1.2)-(ECDHE-X25519)-(CHACHA20-POLY1305) " << true
            << "TLSv1.2"
            << "ECDHE-CHACHA20-POLY1305";
        QTest::newRow("cipher suite: too few groups")
            << Record::CipherSuite << "CSTP Ciphersuite: (TLS1.2)-(AES-256-GCM)" << false << ""
            << "";
        QTest::newRow("cipher suite: no groups")
            << Record::CipherSuite << "CSTP Ciphersuite: TLS1.2-ECDHE-AES" << false << ""
            << "";
        QTest::newRow("cipher suite: empty") << Record::CipherSuite << "CSTP Ciphersuite:" << false << ""
                                             << "";
        QTest::newRow("byte counts: spaced") << Record::ByteCounts << "12, 34" << true << "12"
                                             << "34";
        // A field that is not a number reads as 0 but leaves the record valid. Only a missing
        // comma makes it invalid, and a third field is ignored.
        QTest::newRow("byte counts: not a number") << Record::ByteCounts << "x,34" << true << "0"
                                                   << "34";
        // 18446744073709551615 is 2^64 − 1, so the received count keeps the full unsigned 64-bit
        // range.
        QTest::newRow("byte counts: large")
            << Record::ByteCounts << "18446744073709551615,1" << true << "18446744073709551615"
            << "1";
        QTest::newRow("byte counts: one field") << Record::ByteCounts << "12" << false << "0"
                                                << "0";
        QTest::newRow("byte counts: extra field") << Record::ByteCounts << "1,2,3" << true << "1"
                                                  << "2";
    }

    void records()
    {
        QFETCH(Record, record);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const Fields parsed = parse(record, text);
        QCOMPARE(parsed.valid, valid);
        QCOMPARE(parsed.first, first);
        QCOMPARE(parsed.second, second);
    }

    void localAddress_data()
    {
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("address");
        QTest::newRow("engine form") << "198.18.0.2, using SSL"
                                     << "198.18.0.2";
        // The address stops before the space or comma that follows it, so the IPv6 part after " +
        // " is left out. Leading spaces are skipped.
        QTest::newRow("with ipv6") << "198.18.0.2 + fd00::2, using SSL, with DTLS"
                                   << "198.18.0.2";
        QTest::newRow("alone") << "198.18.0.2"
                               << "198.18.0.2";
        QTest::newRow("leading space") << "  10.0.0.1 ,x"
                                       << "10.0.0.1";
        QTest::newRow("empty") << ""
                               << "";
    }

    void localAddress()
    {
        QFETCH(QString, rest);
        QFETCH(QString, address);
        QCOMPARE(OpenConnectProgress::parseLocalAddress(rest), address);
    }

    void errorTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("error");
        QTest::newRow("failed to") << "Failed to open HTTPS connection" << true;
        // Though it begins with "Failed to", this text is not an error. Matching is also
        // case-sensitive, as the "failed to x" row shows.
        QTest::newRow("failed to reconnect") << "Failed to reconnect to host x" << false;
        QTest::newRow("permission") << "Permission denied" << true;
        QTest::newRow("not permitted") << "Operation not permitted" << true;
        QTest::newRow("unknown") << "Unknown error" << true;
        QTest::newRow("reconnect failed") << "Reconnect failed" << true;
        QTest::newRow("server disconnect") << "Received server disconnect: 00 'Server shutdown'" << true;
        QTest::newRow("case matters") << "failed to x" << false;
        QTest::newRow("other") << "Got CONNECT response" << false;
    }

    void errorTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, error);
        QCOMPARE(OpenConnectProgress::isErrorText(text), error);
    }
};

// Runs the slots under a QCoreApplication, since none of them needs a GUI.
QTEST_GUILESS_MAIN(TestOpenConnectProgress)
#include "tst_openconnect_progress.moc"
