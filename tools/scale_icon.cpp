// scale_icon [--corner-transparent] <picture> <size> <output.png>
//
// Writes the picture enlarged to size x size pixels as a PNG, every source pixel becoming a
// block of (size / width)^2 identical pixels: the icons are pixel art, and any smoothing would
// blur their one-pixel outlines. Only whole multiples are accepted for the same reason. The
// With --corner-transparent, every pixel of the bottom-left pixel's colour becomes transparent, as
// the program shows its button and indicator pictures (LoadTransparentPicture). The
// output is written through QSaveFile, so a failed run leaves no half-written icon that the
// build would take as up to date.

#include <cstdio>

#include <QByteArray>
#include <QImage>
#include <QSaveFile>
#include <QString>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "scale_icon: %s\n", qPrintable(message));
    return 1;
}

// True when every pixel of `large` is the pixel of `small` it was made from.
bool isBlockCopy(const QImage &small, const QImage &large, int factor)
{
    for (int y = 0; y < large.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(small.constScanLine(y / factor));
        const auto *to = reinterpret_cast<const QRgb *>(large.constScanLine(y));
        for (int x = 0; x < large.width(); ++x) {
            if (to[x] != from[x / factor])
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const bool cornerTransparent = argc > 1 && QByteArray(argv[1]) == "--corner-transparent";
    if (cornerTransparent) {
        --argc;
        ++argv;
    }
    if (argc != 4)
        return fail(QStringLiteral("usage: scale_icon [--corner-transparent] <picture> <size> <output.png>"));
    const QString inputPath = QString::fromLocal8Bit(argv[1]);
    const QString outputPath = QString::fromLocal8Bit(argv[3]);

    bool isNumber = false;
    const int size = QByteArray(argv[2]).toInt(&isNumber);
    if (!isNumber || size <= 0)
        return fail(QStringLiteral("size '%1' is not a positive whole number").arg(argv[2]));

    QImage picture(inputPath);
    if (picture.isNull())
        return fail(QStringLiteral("cannot read a picture from %1").arg(inputPath));
    if (picture.width() != picture.height())
        return fail(QStringLiteral("%1 is %2 x %3 pixels; an icon must be square")
                        .arg(inputPath)
                        .arg(picture.width())
                        .arg(picture.height()));
    if (size < picture.width() || size % picture.width() != 0)
        return fail(QStringLiteral("%1 pixels is not a whole multiple of the picture's %2")
                        .arg(size)
                        .arg(picture.width()));

    // Straight ARGB so that the transparent background of the XPM survives into the PNG and the
    // pixels can be compared as plain QRgb values.
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    if (cornerTransparent) {
        const QRgb key = picture.pixel(0, picture.height() - 1);
        for (int y = 0; y < picture.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                if (line[x] == key)
                    line[x] = qRgba(0, 0, 0, 0);
        }
    }
    const QImage scaled = picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    if (!isBlockCopy(picture, scaled, size / picture.width()))
        return fail(QStringLiteral("scaling %1 to %2 pixels changed its colours").arg(inputPath).arg(size));

    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot create %1: %2").arg(outputPath, output.errorString()));
    if (!scaled.save(&output, "PNG"))
        return fail(QStringLiteral("cannot encode %1 as PNG").arg(outputPath));
    if (!output.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(outputPath, output.errorString()));
    return 0;
}
