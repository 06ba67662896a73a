/*
 * Builds the whole INI text of a key map in one pass: of() groups the keys into sections by the
 * text before their first slash, writes each section header, then each key line through appendKey,
 * appendValue and appendString. valueText turns one value into Qt's textual notation, falling back
 * to a QDataStream dump for other types. Nothing is kept between calls.
 */
#include "prefs/IniText.h"

#include <QDataStream>
#include <QIODevice>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

namespace {
const char HEX_DIGITS[] = "0123456789ABCDEF";
const char EOL = '\n';

// Characters written as they are in a key; any other character is percent-escaped by appendKey.
bool isPlainKeyCharacter(ushort ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-'
           || ch == '.';
}

bool isHexDigit(ushort ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// The escape of a character that has a letter of its own.
const char *namedEscape(ushort ch)
{
    switch (ch) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\v': return "\\v";
    case '"': return "\\\"";
    case '\\': return "\\\\";
    default: return nullptr;
    }
}

// A value Qt writes as a list: its string lists, and its variant lists but
// those of one element (which it writes as that element).
bool isWrittenAsList(const QVariant &value)
{
    return value.userType() == QMetaType::QStringList
           || (value.userType() == QMetaType::QVariantList && value.toList().size() != 1);
}
} // namespace

QByteArray IniText::of(const QMap<QString, QVariant> &keys)
{
    // Sections by their name, keys by theirs, as Qt orders a store it writes anew.
    QMap<QString, QMap<QString, QVariant>> sections;
    for (auto key = keys.constBegin(); key != keys.constEnd(); ++key) {
        // Only the first slash splits: "a/b/c" becomes key "b/c" in section "a"; without a slash,
        // mid(0) keeps the whole key in the empty section.
        const int slash = key.key().indexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QString() : key.key().left(slash);
        sections[section].insert(key.key().mid(slash + 1), key.value());
    }
    QByteArray out;
    for (auto section = sections.constBegin(); section != sections.constEnd(); ++section) {
        if (section != sections.constBegin())
            out += EOL;
        QByteArray name;
        appendKey(section.key(), name);
        // The empty section is written [General]; a real section whose escaped name is "general"
        // in any case gets a percent so it is not mistaken for it.
        if (name.isEmpty())
            out += "[General]";
        else if (name.compare("general", Qt::CaseInsensitive) == 0)
            out += "[%General]";
        else
            out += '[' + name + ']';
        out += EOL;
        for (auto entry = section->constBegin(); entry != section->constEnd(); ++entry) {
            appendKey(entry.key(), out);
            out += '=';
            appendValue(entry.value(), out);
            out += EOL;
        }
    }
    return out;
}

void IniText::appendKey(const QString &key, QByteArray &out)
{
    for (const QChar character : key) {
        ushort ch = character.unicode();
        // A slash left inside a key (the "b/c" of "a/b/c") is written as a backslash.
        if (ch == '/') {
            out += '\\';
        } else if (isPlainKeyCharacter(ch)) {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += HEX_DIGITS[ch / 16];
            out += HEX_DIGITS[ch % 16];
        } else {
            out += "%U";
            char code[4];
            for (int digit = 3; digit >= 0; --digit, ch >>= 4)
                code[digit] = HEX_DIGITS[ch % 16];
            out.append(code, 4);
        }
    }
}

void IniText::appendValue(const QVariant &value, QByteArray &out)
{
    if (!isWrittenAsList(value)) {
        appendString(valueText(value), out);
        return;
    }
    const QVariantList list = value.toList();
    // An empty list reads back as the invalid value, whose list is empty.
    if (list.isEmpty()) {
        out += "@Invalid()";
        return;
    }
    for (int index = 0; index < list.size(); ++index) {
        // Elements are joined by comma and space, each escaped on its own, so a comma inside an
        // element makes that element quoted.
        if (index != 0)
            out += ", ";
        appendString(valueText(list.at(index)), out);
    }
}

void IniText::appendString(const QString &text, QByteArray &out)
{
    // Marks where this string begins in out, so quotes can be placed around it alone afterwards.
    const int start = out.size();
    bool needsQuotes = false;
    // After a numeric escape, a following hex digit would be read as part of it.
    bool escapeNextIfDigit = false;
    for (const QChar character : text) {
        const ushort ch = character.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // For 0x01 then 'A': 0x01 is written \x1, then 'A', a hex digit, becomes \x41 so it is not
        // read back as \x1A; the guard stays on for further digits.
        if (escapeNextIfDigit && isHexDigit(ch)) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        if (ch == 0) {
            out += "\\0";
            escapeNextIfDigit = true;
        } else if (const char *escape = namedEscape(ch)) {
            out += escape;
        } else if (ch <= 0x1F || ch >= 0x7F) {
            // Control characters and everything from 0x7F up become lower-case hex escapes: 0xE9
            // gives \xe9.
            out += "\\x" + QByteArray::number(ch, 16);
            escapeNextIfDigit = true;
        } else {
            out += char(ch);
        }
    }
    // Quotes go around strings holding a separator, or starting or ending with a space; an empty
    // string stays unquoted.
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

QString IniText::valueText(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType: return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return QLatin1String("@ByteArray(") + QLatin1String(bytes.constData(), bytes.size()) + QLatin1Char(')');
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double: {
        const QString text = value.toString();
        // Text with a null character is wrapped in @String(...); text starting with @ gets a
        // second @, so "@x" is written "@@x" and not taken for notation.
        if (text.contains(QChar::Null))
            return QLatin1String("@String(") + text + QLatin1Char(')');
        return text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text;
    }
    case QMetaType::QRect: {
        const QRect rect = value.toRect();
        return QString::asprintf("@Rect(%d %d %d %d)", rect.x(), rect.y(), rect.width(), rect.height());
    }
    case QMetaType::QSize: {
        const QSize size = value.toSize();
        return QString::asprintf("@Size(%d %d)", size.width(), size.height());
    }
    case QMetaType::QPoint: {
        const QPoint point = value.toPoint();
        return QString::asprintf("@Point(%d %d)", point.x(), point.y());
    }
    default: break;
    }
    const bool dateTime = value.userType() == QMetaType::QDateTime;
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // Date-times use a newer stream version than other variants and the @DateTime prefix
        // instead of @Variant.
        stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
        stream << value;
    }
    return QLatin1String(dateTime ? "@DateTime(" : "@Variant(") + QLatin1String(bytes.constData(), bytes.size())
           + QLatin1Char(')');
}
