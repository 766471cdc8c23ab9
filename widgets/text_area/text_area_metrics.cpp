#include "widgets/text_area/text_area_metrics.h"

#include "core/windows1252.h"
#include "frame/text_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QFontMetricsF>

namespace {

constexpr const char *kControlNames[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",  "VT",  "FF", "CR", "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US",
};

// Bytes without a visible character: the C0 controls, DEL, and the five bytes that Windows-1252
// leaves undefined (shown by their hexadecimal value).
bool isMarkByte(unsigned char b)
{
    return (cp1252::isControl(b) && b != '\t') || cp1252::isUndefined(b);
}

QString mnemonicOf(unsigned char b)
{
    if (b < 0x20)
        return QString::fromLatin1(kControlNames[b]);
    if (b == 0x7F)
        return QStringLiteral("DEL");
    return QString::number(b, 16).toUpper();
}

} // namespace

ByteMetrics::ByteMetrics(const QFont &font)
    : m_font(font)
{
    m_font.setKerning(false);
    m_markFont = m_font;
    if (m_font.pixelSize() > 0)
        m_markFont.setPixelSize(std::max(6, m_font.pixelSize() * 2 / 3));
    else
        m_markFont.setPointSizeF(std::max(5.0, m_font.pointSizeF() * 2 / 3));
    m_rawFont = QRawFont::fromFont(m_font);

    const QFontMetricsF fm(m_font);
    const QFontMetricsF markFm(m_markFont);
    m_lineHeight = std::ceil(fm.height());
    m_ascent = std::ceil(fm.ascent());
    m_average = fm.averageCharWidth();
    // Tab stops every eight average characters, as in the classic edit control.
    m_tabWidth = std::max<qreal>(1, 8 * m_average);

    for (int b = 1; b < 256; ++b) {
        if (isMarkByte(static_cast<unsigned char>(b)))
            m_markWidth =
                std::max(m_markWidth,
                         std::ceil(markFm.horizontalAdvance(mnemonicOf(static_cast<unsigned char>(b)))) + 4);
    }
    for (int i = 0; i < 256; ++i) {
        const auto b = static_cast<unsigned char>(i);
        if (b == '\t') {
            m_kind[b] = Kind::Tab;
            m_advance[b] = m_tabWidth;
            continue;
        }
        if (isMarkByte(b)) {
            m_kind[b] = Kind::Mark;
            m_advance[b] = m_markWidth;
            m_mnemonic[b] = mnemonicOf(b);
            continue;
        }
        const QChar ch = ToQChar(b);
        m_advance[b] = fm.horizontalAdvance(ch);
        m_kind[b] = Kind::Fallback;
        if (m_rawFont.isValid()) {
            const QList<quint32> glyphs = m_rawFont.glyphIndexesForString(QString(ch));
            if (glyphs.size() == 1 && glyphs.front() != 0) {
                m_kind[b] = Kind::Glyph;
                m_glyph[b] = glyphs.front();
            }
        }
    }
    for (qreal a : m_advance)
        m_widest = std::max(m_widest, a);
    // Below 1024 pixels a byte, a run of 2^31 bytes still sums to fewer than 2^53 units, which a
    // qreal holds exactly.
    m_exactUnits = true;
    for (int b = 0; b < 256; ++b) {
        const qreal units = m_advance[b] * kUnitsPerPixel;
        if (!(units >= 0 && units < 1024 * kUnitsPerPixel) || units != std::floor(units)) {
            m_exactUnits = false;
            break;
        }
        m_units[b] = static_cast<std::uint32_t>(units);
    }
}

qreal ByteMetrics::widthWithoutTabs(const char *run, std::size_t n) const
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(run);
    if (m_exactUnits) {
        // Eight bytes a load; the order of the additions does not change an integer sum, so the
        // bytes of a word are added in whatever order the word holds them.
        std::uint64_t sum[4] = {0, 0, 0, 0};
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + i, sizeof word);
            sum[0] += std::uint64_t(m_units[word & 0xFF]) + m_units[(word >> 32) & 0xFF];
            sum[1] += std::uint64_t(m_units[(word >> 8) & 0xFF]) + m_units[(word >> 40) & 0xFF];
            sum[2] += std::uint64_t(m_units[(word >> 16) & 0xFF]) + m_units[(word >> 48) & 0xFF];
            sum[3] += std::uint64_t(m_units[(word >> 24) & 0xFF]) + m_units[word >> 56];
        }
        for (; i < n; ++i)
            sum[0] += m_units[bytes[i]];
        return static_cast<qreal>((sum[0] + sum[1]) + (sum[2] + sum[3])) / kUnitsPerPixel;
    }
    // Four independent sums, so that a long run does not wait on one chain of additions.
    qreal sum[4] = {0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        sum[0] += m_advance[bytes[i]];
        sum[1] += m_advance[bytes[i + 1]];
        sum[2] += m_advance[bytes[i + 2]];
        sum[3] += m_advance[bytes[i + 3]];
    }
    for (; i < n; ++i)
        sum[0] += m_advance[bytes[i]];
    return (sum[0] + sum[1]) + (sum[2] + sum[3]);
}
