// orval-imageprep IMAGE OUT: writes the image decoded, in the form the map's
// painter draws (premultiplied when it has an alpha channel), for the client
// to take as it is instead of decoding it at every start: a header of four
// little-endian 32-bit words ("OPIX", width, height, QImage format) and the
// rows of pixels, each 4 * width bytes.
#include "gui/PreparedImage.h"

#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: orval-imageprep IMAGE OUT\n");
        return 2;
    }
    const QByteArray prepared = PreparedImage::encode(PreparedImage::decode(QString::fromLocal8Bit(argv[1])));
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (prepared.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(prepared) != prepared.size()
        || !out.flush()) {
        std::fprintf(stderr, "orval-imageprep: cannot prepare %s as %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
