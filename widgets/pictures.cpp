/*
 * Loads a picture and clears its background colour to full transparency, registering the built-in
 * resources first.
 */
#include "widgets/pictures.h"

#include <QImage>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(velumo);
}

void InitPictureResources()
{
    static const bool done = (initResources(), true);
    (void)done;
}

QPixmap LoadTransparentPicture(const QString &path)
{
    InitPictureResources();
    QImage image(path);
    if (image.isNull())
        return {};
    // With 32-bit pixels the loop can compare and overwrite each one as a QRgb; the key colour is
    // read after this, in the same format.
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == transparent)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return QPixmap::fromImage(image);
}
