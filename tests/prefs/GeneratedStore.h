/*
 * Builds settings stores deterministically from a byte string and passes them through Qt's INI
 * format. Draw hands out the bytes one per choice. from is the entry point that turns them into a
 * map of slash-separated keys to values, with keySegment, text and value each making their choices
 * from fixed pools of awkward characters and value kinds. writtenByQt and readByQt then pass such
 * a map, or any INI text, through QSettings in a temporary directory. The same bytes always give
 * the same store.
 */
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

// Stores of settings made from a stream of bytes (a seeded generator's, a
// fuzzer's): keys and values of the kinds the client keeps, drawn from the
// characters where Qt's INI text escapes, quotes or splits; and what Qt's
// own INI writer and reader make of them.
namespace GeneratedStore {

// Reads the byte string front to back, one byte per choice. Once it runs out every choice is 0, so
// any input, even an empty one, still yields a store.
class Draw
{
public:
    explicit Draw(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }
    uint next(uint count)
    {
        // The byte is taken as unsigned before the modulo, so 0xC8 with count 16 gives 200 % 16 =
        // 8. A count of 0 returns 0 without using a byte.
        return count == 0 ? 0 : uint(quint8(m_position < m_bytes.size() ? m_bytes.at(m_position++) : 0)) % count;
    }
    bool exhausted() const { return m_position >= m_bytes.size(); }

private:
    QByteArray m_bytes;
    int m_position = 0;
};

// Draws a length from 0 to longest inclusive, then that many pool entries. An entry may be several
// characters long, so the result can be longer than longest.
inline QString text(Draw &draw, const QVector<QString> &pool, int longest)
{
    QString out;
    const uint length = draw.next(uint(longest) + 1);
    for (uint index = 0; index < length; ++index)
        out += pool.at(int(draw.next(uint(pool.size()))));
    return out;
}

inline const QVector<QString> &valueCharacters()
{
    // Characters that INI text escapes, quotes or splits on, control and non-ASCII ones included.
    // Each entry is one draw, whatever its length.
    static const QVector<QString> pool {"a",
                                        "B",
                                        "F",
                                        "f",
                                        "1",
                                        "9",
                                        " ",
                                        ";",
                                        ",",
                                        "=",
                                        "#",
                                        "\"",
                                        "\\",
                                        QString(QChar(0)),
                                        "\x01",
                                        "\t",
                                        "\n",
                                        "\r",
                                        "\x1f",
                                        "\x7f",
                                        QString(QChar(0x80)),
                                        QString(QChar(0xDC)),
                                        QString(QChar(0xE9)),
                                        QString(QChar(0xFF)),
                                        QString(QChar(0x65E5)),
                                        QString::fromUtf8("\xf0\x9f\x98\x80"),
                                        "@",
                                        "(",
                                        ")",
                                        "[",
                                        "]",
                                        "%",
                                        "'",
                                        "x",
                                        "ÜBER"};
    return pool;
}

inline const QVector<QString> &keyCharacters()
{
    // Besides separators and control characters, the pool holds fragments shaped like the percent
    // escapes Qt writes in INI keys, so a raw key can look already encoded.
    static const QVector<QString> pool {"a",
                                        "Z",
                                        "0",
                                        "_",
                                        "-",
                                        ".",
                                        " ",
                                        "%",
                                        "=",
                                        ";",
                                        "#",
                                        "\"",
                                        "\\",
                                        ",",
                                        "@",
                                        "[",
                                        "]",
                                        "\x01",
                                        "\t",
                                        "\x7f",
                                        QString(QChar(0xDC)),
                                        QString(QChar(0xE9)),
                                        QString(QChar(0x65E5)),
                                        QString::fromUtf8("\xf0\x9f\x98\x80"),
                                        "%U",
                                        "%2F",
                                        ".%2"};
    return pool;
}

inline QString keySegment(Draw &draw)
{
    // Half the draws take a fixed section-like name, including both cases of General and a
    // percent-prefixed form; the rest are random text of up to six entries.
    static const QVector<QString> names {"preferences", "config", "General", "general",
                                         "dns",         "a.b",    "x y",     "%General"};
    if (draw.next(2) == 0)
        return names.at(int(draw.next(uint(names.size()))));
    QString segment = text(draw, keyCharacters(), 6);
    // An empty segment becomes k, so joining segments with slashes never leaves an empty part in
    // the key.
    return segment.isEmpty() ? QStringLiteral("k") : segment;
}

inline QVariant value(Draw &draw, int depth = 0)
{
    // At top level all sixteen kinds can be drawn. Nested values draw from the first nine only, so
    // lists and maps inside lists and maps never recurse and hold only strings, numbers, booleans
    // and byte arrays.
    switch (draw.next(depth > 0 ? 9 : 16)) {
    case 0: return text(draw, valueCharacters(), 8);
    case 1: return int(draw.next(256)) - 128;
    case 2: return draw.next(2) == 0;
    case 3: {
        static const QVector<double> doubles {0.1, -2.5, 52.520008, 1e300, 0.0, 13.404954, 1.0 / 3};
        return doubles.at(int(draw.next(uint(doubles.size()))));
    }
    case 4: return qint64(draw.next(256)) << 40;
    // Up to 255 × 16777216 = 4278190080, so any byte from 128 up gives a value above INT_MAX that
    // fits only as unsigned.
    case 5: return uint(draw.next(256)) * 16777216u;
    case 6: {
        QByteArray bytes;
        const uint length = draw.next(7);
        for (uint index = 0; index < length; ++index)
            bytes += char(draw.next(256));
        return bytes;
    }
    // A leading @ is the mark INI text gives typed values such as @ByteArray, so a plain string
    // starting with it must be told apart.
    case 7: return QString(QLatin1Char('@')) + text(draw, valueCharacters(), 4);
    // Leading and trailing blanks, which an unquoted INI value would lose.
    case 8: return QString(QLatin1Char(' ')) + text(draw, valueCharacters(), 4) + QLatin1Char(' ');
    case 9: {
        QStringList list;
        const uint length = draw.next(4);
        for (uint index = 0; index < length; ++index)
            list << text(draw, valueCharacters(), 5);
        return list;
    }
    case 10: {
        QVariantList list;
        const uint length = draw.next(4);
        for (uint index = 0; index < length; ++index)
            list << value(draw, depth + 1);
        return list;
    }
    // x runs from -100 to 99 and the other three fields from 0 to 199; QSize's height below can be
    // negative.
    case 11: return QRect(int(draw.next(200)) - 100, int(draw.next(200)), int(draw.next(200)), int(draw.next(200)));
    case 12: return QSize(int(draw.next(200)), int(draw.next(200)) - 100);
    case 13: return QPoint(int(draw.next(200)) - 100, int(draw.next(200)));
    // Multiples of ten million seconds up to 2550000000, past 2147483647, the last second a signed
    // 32-bit count holds.
    case 14: return QDateTime::fromSecsSinceEpoch(qint64(draw.next(256)) * 10000000, Qt::UTC);
    // Only a draw of 15 lands here. It gives a map of up to two entries whose keys may be empty or
    // repeated, a repeat replacing the earlier value.
    default: {
        QVariantMap map;
        const uint length = draw.next(3);
        for (uint index = 0; index < length; ++index)
            map.insert(text(draw, valueCharacters(), 4), value(draw, depth + 1));
        return map;
    }
    }
}

// A store: full keys ("section/key/...") as QSettings holds them, with their values.
inline QVariantMap from(const QByteArray &bytes)
{
    Draw draw(bytes);
    QVariantMap keys;
    // Up to eleven keys; the loop ends early once the bytes run out. For bytes 2,0,0,3,1,5: two
    // keys are planned, the first gets one segment, a fixed name (index 3, general) and kind 1
    // with 5 - 128, giving {general: -123}. The bytes are then exhausted, so the second key is
    // never made.
    const uint count = draw.next(12);
    for (uint index = 0; index < count && !draw.exhausted(); ++index) {
        QString key;
        const uint segments = 1 + draw.next(3);
        for (uint segment = 0; segment < segments; ++segment)
            key += (segment == 0 ? QString() : QStringLiteral("/")) + keySegment(draw);
        // A repeated key replaces its earlier value, so the store can hold fewer keys than were
        // drawn.
        keys.insert(key, value(draw));
    }
    return keys;
}

// What Qt's own INI writer makes of `keys`, in a store of its own.
inline QByteArray writtenByQt(const QVariantMap &keys)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qt.ini"));
    {
        // The QSettings is scoped so that its destructor writes the file before it is read below;
        // the directory and file go away on return.
        QSettings qt(path, QSettings::IniFormat);
        for (auto key = keys.constBegin(); key != keys.constEnd(); ++key)
            qt.setValue(key.key(), key.value());
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What Qt's reader makes of an INI text.
inline QVariantMap readByQt(const QByteArray &text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("read.ini"));
    {
        QFile file(path);
        // The inner scope closes the file so its bytes are on disk before QSettings opens it. A
        // failed or short write gives a map with the single key (unwritten) in place of a parse.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return {{QStringLiteral("(unwritten)"), true}};
    }
    // Qt parses the file here, and each key it found is kept with the value Qt makes of it.
    const QSettings read(path, QSettings::IniFormat);
    QVariantMap keys;
    for (const QString &key : read.allKeys())
        keys.insert(key, read.value(key));
    return keys;
}

} // namespace GeneratedStore
