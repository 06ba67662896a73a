#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

// The text of Qt's INI settings format, as QSettings writes it without a
// text codec: a section for the first word of each key ("[General]" for the
// keys without one), the rest of the key escaped as Qt escapes it, and each
// value in Qt's own notation ("@ByteArray(...)", "@Variant(...)", lists
// joined by ", "). A store written from the same keys by QSettings holds the
// same bytes, new sections in their order; QSettings reads it back as the
// same keys and values.
class IniText
{
public:
    IniText() = delete;

    // Full keys ("group/key", or "key" at the top) with their values.
    static QByteArray of(const QMap<QString, QVariant> &keys);

private:
    static void appendKey(const QString &key, QByteArray &out);
    static void appendValue(const QVariant &value, QByteArray &out);
    static void appendString(const QString &text, QByteArray &out);
    static QString valueText(const QVariant &value);
};
