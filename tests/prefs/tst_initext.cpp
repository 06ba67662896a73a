#include "GeneratedStore.h"

#include "prefs/IniText.h"

#include <QRandomGenerator>
#include <QtTest>

// IniText against Qt's own INI writer on the same stores: the same bytes,
// read back by Qt as the same keys and values.
class TestIniText : public QObject
{
    Q_OBJECT

private slots:
    void theTextIsQtsOwn_data()
    {
        QTest::addColumn<QVariantMap>("keys");
        QTest::newRow("an upper-case hex digit after an escape") << QVariantMap {{"g/u", QString::fromUtf8("\xc3\x9c"
                                                                                                           "BER")},
                                                                                 {"g/e", QString::fromUtf8("\xc3\xa9"
                                                                                                           "F")}};
        QTest::newRow("a lower-case hex digit after an escape") << QVariantMap {{"g/l", QString("\x01"
                                                                                                "fa")}};
        QTest::newRow("a digit after NUL") << QVariantMap {{"g/n", QString(QChar(0)) + "7"}};
        QTest::newRow("DEL and controls") << QVariantMap {{"g/d", "a\x7f"
                                                                  "b\x1f"
                                                                  "c"}};
        QTest::newRow("a dot and a slash in keys") << QVariantMap {{"a.b/c.d", 1}, {"x/y/z.w", 2}};
        QTest::newRow("a key of the general section") << QVariantMap {{"general/x", 1}, {"%General/y", 2}};
        // Generated stores, each from a seed of its own: the same stores at every run.
        for (quint32 seed = 1; seed <= 400; ++seed) {
            QRandomGenerator generator(seed);
            QByteArray bytes(512, Qt::Uninitialized);
            for (char &byte : bytes)
                byte = char(generator.bounded(256));
            QTest::newRow(qPrintable(QStringLiteral("generated %1").arg(seed))) << GeneratedStore::from(bytes);
        }
    }
    void theTextIsQtsOwn()
    {
        QFETCH(QVariantMap, keys);
        const QByteArray text = IniText::of(keys);
        const QByteArray qts = GeneratedStore::writtenByQt(keys);
        QCOMPARE(text, qts);
        QCOMPARE(GeneratedStore::readByQt(text), GeneratedStore::readByQt(qts));
    }
};

QTEST_GUILESS_MAIN(TestIniText)
#include "tst_initext.moc"
