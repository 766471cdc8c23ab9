// scale_icon [--corner-transparent] <picture> <size> <output.png>
//
// Writes the square picture drawn at size x size pixels as a PNG, by one rule for every size:
// each pixel of the icon is the average of the picture's pixels under it, each weighted by the
// area of it that the icon's pixel covers, their colours weighted by their opacity as well (so
// that a transparent pixel's colour never tints its neighbours). A whole multiple of the picture's
// size therefore enlarges every pixel of the pixel art to a block of one colour, sharp, and a
// smaller or an odd size mixes only the pixels that meet under one pixel of the icon. With
// --corner-transparent, every pixel of the bottom-left pixel's colour becomes transparent first,
// as the program shows its button and indicator pictures (LoadTransparentPicture). The output is
// written through QSaveFile, so a failed run leaves no half-written icon that the build would
// take as up to date.

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include <QByteArray>
#include <QImage>
#include <QSaveFile>
#include <QString>

namespace {

constexpr int kLargestSize = 4096;

int fail(const QString &message)
{
    std::fprintf(stderr, "scale_icon: %s\n", qPrintable(message));
    return 1;
}

// Rounds num / den to the nearest whole number, halves upward; both are non-negative.
std::uint64_t roundedQuotient(std::uint64_t num, std::uint64_t den)
{
    return (2 * num + den) / (2 * den);
}

// `picture` is straight (not premultiplied) ARGB32, `width` x `width` pixels. Lengths are counted
// in units of 1 / (width * size) of the picture's side: a pixel of the picture spans `size` of
// them, a pixel of the icon `width`, so every overlap is a whole number of units.
QImage drawnAt(const QImage &picture, int size)
{
    const int width = picture.width();
    QImage icon(size, size, QImage::Format_ARGB32);
    const auto overlap = [&](int iconPixel, int picturePixel) -> std::uint64_t {
        const int from = std::max(iconPixel * width, picturePixel * size);
        const int to = std::min((iconPixel + 1) * width, (picturePixel + 1) * size);
        return to > from ? static_cast<std::uint64_t>(to - from) : 0;
    };
    const auto area = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(width);
    for (int y = 0; y < size; ++y) {
        auto *line = reinterpret_cast<QRgb *>(icon.scanLine(y));
        for (int x = 0; x < size; ++x) {
            // The picture's pixels that meet under this one.
            std::uint64_t alpha = 0, red = 0, green = 0, blue = 0;
            for (int py = y * width / size; py < width && py * size < (y + 1) * width; ++py) {
                const auto *from = reinterpret_cast<const QRgb *>(picture.constScanLine(py));
                for (int px = x * width / size; px < width && px * size < (x + 1) * width; ++px) {
                    const std::uint64_t weight = overlap(y, py) * overlap(x, px) * qAlpha(from[px]);
                    alpha += weight;
                    red += weight * qRed(from[px]);
                    green += weight * qGreen(from[px]);
                    blue += weight * qBlue(from[px]);
                }
            }
            line[x] = alpha == 0 ? qRgba(0, 0, 0, 0)
                                 : qRgba(static_cast<int>(roundedQuotient(red, alpha)),
                                         static_cast<int>(roundedQuotient(green, alpha)),
                                         static_cast<int>(roundedQuotient(blue, alpha)),
                                         static_cast<int>(roundedQuotient(alpha, area)));
        }
    }
    return icon;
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
    // Far beyond any icon size, and small enough that no sum of drawnAt can overflow.
    if (size > kLargestSize || picture.width() > kLargestSize)
        return fail(QStringLiteral("%1 x %1 pixels is larger than %2")
                        .arg(std::max(size, picture.width()))
                        .arg(kLargestSize));

    // Straight ARGB so that the transparent background of the XPM survives into the PNG and the
    // pixels can be read as plain QRgb values.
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
    const QImage scaled = drawnAt(picture, size);

    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot create %1: %2").arg(outputPath, output.errorString()));
    if (!scaled.save(&output, "PNG"))
        return fail(QStringLiteral("cannot encode %1 as PNG").arg(outputPath));
    if (!output.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(outputPath, output.errorString()));
    return 0;
}
