// Build tool: decodes one of MAINICON's PNGs as the program would read it and writes the
// image's pixels as they lie in memory, behind a small header, so that the program embeds
// them ready to use and decodes nothing at start-up.
//   qt_icon_pixels IN.png OUT.pixels
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <cstdio>

#include "ui/qt/QtIconPixels.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN.png OUT.pixels\n", argv[0]);
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(reader.errorString()));
        return 1;
    }
    const ui::qt::TIconPixelsHeader header{ui::qt::kIconPixelsMagic,
                                           static_cast<std::uint32_t>(image.width()),
                                           static_cast<std::uint32_t>(image.height()),
                                           static_cast<std::uint32_t>(image.bytesPerLine()),
                                           static_cast<std::uint32_t>(image.format())};
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(static_cast<const char*>(static_cast<const void*>(&header)), sizeof header) !=
            sizeof header ||
        out.write(static_cast<const char*>(static_cast<const void*>(image.constBits())),
                  image.sizeInBytes()) != image.sizeInBytes()) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
