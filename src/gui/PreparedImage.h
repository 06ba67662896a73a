#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Images in the form the raster painter draws without converting on every
// frame (premultiplied when they have an alpha channel), kept as prepared
// files: decoded once when the client is built, taken as they are when it
// starts. A prepared file is a header of four little-endian 32-bit words
// ("OPIX", width, height, QImage format) and the rows of 32-bit pixels in
// the byte order of the machine that made it (the one that runs it).
class PreparedImage
{
public:
    // The image file decoded, premultiplied when it has an alpha channel
    // (else as it is); null when unreadable.
    static QImage decode(const QString &path);
    // A prepared file of a premultiplied or RGB32 image; empty for another format.
    static QByteArray encode(const QImage &image);
    // The image of a prepared file, sharing its bytes; null when the bytes
    // are not a whole prepared file.
    static QImage fromBytes(const QByteArray &bytes);
};
