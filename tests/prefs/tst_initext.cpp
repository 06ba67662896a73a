/*
 * Checks, row by row, that IniText::of gives exactly the bytes GeneratedStore::writtenByQt gets
 * from Qt's own writer for the same QVariantMap, and that Qt reads both texts back to the same
 * keys and values. The data function lists hand-picked stores aimed at quoting, escaping, key
 * encoding, section order and value types, then 400 generated ones. The test function fetches each
 * map and makes both comparisons.
 */
#include "GeneratedStore.h"

#include "prefs/IniText.h"

#include <QDateTime>
#include <QPoint>
#include <QRandomGenerator>
#include <QRect>
#include <QSize>
#include <QtTest>

// IniText against Qt's own INI writer on the same stores: the same bytes,
// read back by Qt as the same keys and values.
class TestIniText : public QObject
{
    Q_OBJECT

private slots:
    void theTextIsQtsOwn_data()
    {
        // The only column: a store as a map from slash-separated keys to values, the form
        // QSettings uses for groups.
        QTest::addColumn<QVariantMap>("keys");
        // An empty store: both writers must agree on its text too.
        QTest::newRow("nothing") << QVariantMap();
        QTest::newRow("a text at the top") << QVariantMap {{"key", "text"}};
        // Values with separators or with leading or trailing spaces.
        QTest::newRow("texts Qt quotes") << QVariantMap {{"g/semicolon", "a;b"}, {"g/comma", "a,b"},
                                                         {"g/equals", "x=y"},    {"g/leading", " a"},
                                                         {"g/trailing", "a "},   {"g/both", " a b "}};
        // Values with quotes, backslashes, control characters, NUL, a leading '@' and non-ASCII
        // text. The hex-digit row puts letters that are hex digits right after control characters.
        QTest::newRow("texts Qt escapes")
            << QVariantMap {{"g/quote", "say \"so\""},
                            {"g/backslash", "C:\\dir"},
                            {"g/controls", "tab\tnew\nline\rbell\a"},
                            {"g/hex digit after an escape", QString("\x01") + "1a\x02g"},
                            {"g/nul", QString("a") + QChar(0) + "b"},
                            {"g/at", "@Invalid()"},
                            {"g/latin", QString::fromUtf8("caf\xc3\xa9 \xc3\xbc")},
                            {"g/beyond", QString::fromUtf8("\xe6\x97\xa5 \xf0\x9f\x98\x80")}};
        // Keys with a space, a '%', non-ASCII letters and a deeper path, plus a non-ASCII group
        // name.
        QTest::newRow("keys Qt escapes") << QVariantMap {{"g/with space", 1},
                                                         {"g/per%cent", 2},
                                                         {"g/deeper/still", 3},
                                                         {QString::fromUtf8("g/\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87"), 4},
                                                         {QString::fromUtf8("caf\xc3\xa9/x"), 5}};
        // Groups in mixed case, a group named General and a key with no group, so the writers must
        // order the sections alike.
        QTest::newRow("sections in Qt's order")
            << QVariantMap {{"top", 1}, {"b/x", 2}, {"a/y", 3}, {"B/z", 4}, {"General/w", 5}, {"lifecycle/id", "x"}};
        // Ints of several widths and signs, doubles that need many digits to come back exact, and
        // both bools.
        QTest::newRow("numbers and flags") << QVariantMap {
            {"n/int", 42},     {"n/negative", -7},        {"n/big", qint64(1) << 40}, {"n/unsigned", 7u},
            {"n/double", 0.1}, {"n/latitude", 52.520008}, {"n/true", true},           {"n/false", false}};
        // Empty, single and multi-element lists, including elements with commas and spaces and
        // lists of non-strings.
        QTest::newRow("lists") << QVariantMap {{"l/empty", QStringList()},
                                               {"l/one", QStringList {"a"}},
                                               {"l/several", QStringList {"a", "b, c", " d "}},
                                               {"l/variants", QVariantList {1, "x"}},
                                               {"l/one variant", QVariantList {5}}};
        QTest::newRow("bytes, a map, geometry and time")
            << QVariantMap {{"b/bytes", QByteArray("\x00\x01 abc\xff", 8)},
                            {"b/map", QVariantMap {{"a", 1}, {"b", "x"}}},
                            {"w/rect", QRect(1, 2, 3, 4)},
                            {"w/size", QSize(5, 6)},
                            {"w/point", QPoint(7, 8)},
                            {"d/when", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)}};

        // The literal is split after each \x escape so that the compiler does not read the letters
        // that follow as more hex digits.
        QTest::newRow("an upper-case hex digit after an escape") << QVariantMap {{"g/u", QString::fromUtf8("\xc3\x9c"
                                                                                                           "BER")},
                                                                                 {"g/e", QString::fromUtf8("\xc3\xa9"
                                                                                                           "F")}};
        QTest::newRow("a lower-case hex digit after an escape") << QVariantMap {{"g/l", QString("\x01"
                                                                                                "fa")}};
        // A digit placed directly after a NUL character.
        QTest::newRow("a digit after NUL") << QVariantMap {{"g/n", QString(QChar(0)) + "7"}};
        // DEL and a control below space. The literals are split for the same reason as above.
        QTest::newRow("DEL and controls") << QVariantMap {{"g/d", "a\x7f"
                                                                  "b\x1f"
                                                                  "c"}};
        QTest::newRow("a dot and a slash in keys") << QVariantMap {{"a.b/c.d", 1}, {"x/y/z.w", 2}};
        // Groups spelled like the general section but not exactly: lower case, and with a leading
        // '%'.
        QTest::newRow("a key of the general section") << QVariantMap {{"general/x", 1}, {"%General/y", 2}};
        // Generated stores, each from a seed of its own: the same stores at every run.
        for (quint32 seed = 1; seed <= 400; ++seed) {
            QRandomGenerator generator(seed);
            // Uninitialized is enough because the loop overwrites every byte.
            QByteArray bytes(512, Qt::Uninitialized);
            for (char &byte : bytes)
                byte = char(generator.bounded(256));
            // The seed in the row name lets a failing row be told apart and run again.
            QTest::newRow(qPrintable(QStringLiteral("generated %1").arg(seed))) << GeneratedStore::from(bytes);
        }
    }
    void theTextIsQtsOwn()
    {
        QFETCH(QVariantMap, keys);
        // Both texts come from the same map, so any byte that differs is IniText's.
        const QByteArray text = IniText::of(keys);
        const QByteArray qts = GeneratedStore::writtenByQt(keys);
        QCOMPARE(text, qts);
        QCOMPARE(GeneratedStore::readByQt(text), GeneratedStore::readByQt(qts));
    }
};

QTEST_GUILESS_MAIN(TestIniText)
#include "tst_initext.moc"
