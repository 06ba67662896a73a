#include "gui/PreparedImage.h"

#include <QtEndian>

#include <cstring>

namespace {
const quint32 MAGIC = 0x5849504f; // "OPIX", little-endian
const int HEADER_WORDS = 4;
const int HEADER_BYTES = HEADER_WORDS * 4;

bool isPaintersForm(QImage::Format format)
{
    return format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32;
}

void releaseBytes(void *bytes)
{
    delete static_cast<QByteArray *>(bytes);
}
} // namespace

QImage PreparedImage::decode(const QString &path)
{
    QImage image(path);
    if (image.hasAlphaChannel())
        image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

QByteArray PreparedImage::encode(const QImage &image)
{
    if (!isPaintersForm(image.format()))
        return QByteArray();
    const int rowBytes = image.width() * 4;
    QByteArray bytes(HEADER_BYTES + rowBytes * image.height(), Qt::Uninitialized);
    const quint32 header[HEADER_WORDS] = {MAGIC, quint32(image.width()), quint32(image.height()),
                                          quint32(image.format())};
    qToLittleEndian<quint32>(header, HEADER_WORDS, bytes.data());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bytes.data() + HEADER_BYTES + y * rowBytes, image.constScanLine(y), rowBytes);
    return bytes;
}

QImage PreparedImage::fromBytes(const QByteArray &bytes)
{
    if (bytes.size() < HEADER_BYTES)
        return QImage();
    quint32 header[HEADER_WORDS];
    qFromLittleEndian<quint32>(bytes.constData(), HEADER_WORDS, header);
    const auto format = QImage::Format(header[3]);
    const qint64 width = header[1];
    const qint64 height = header[2];
    if (header[0] != MAGIC || !isPaintersForm(format) || width == 0 || width > 32768 || height > 32768
        || bytes.size() != HEADER_BYTES + width * height * 4)
        return QImage();
    // The image reads the bytes where they are (no copy of the pixels); its
    // copy of the array keeps them, and goes with the image's last copy.
    auto *kept = new QByteArray(bytes);
    return QImage(reinterpret_cast<const uchar *>(kept->constData()) + HEADER_BYTES, int(width), int(height),
                  int(width * 4), format, releaseBytes, kept);
}
