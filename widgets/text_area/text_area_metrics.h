#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include <QFont>
#include <QRawFont>
#include <QString>

// How each of the 256 byte values is shown in one font: its advance (kerning off, so a line's
// layout is the sum of per-byte advances), the glyph that draws it, or the boxed mnemonic that
// stands for a control byte. Positions are in device-independent pixels.
class ByteMetrics
{
public:
    enum class Kind : std::uint8_t {
        Glyph, // drawn from the raw font
        Fallback, // the raw font lacks it: drawn as text
        Mark, // a control byte: a box with its mnemonic, markWidth() wide
        Tab, // advances to the next tab stop
    };

    explicit ByteMetrics(const QFont &font = QFont());

    const QFont &font() const { return m_font; }
    const QFont &markFont() const { return m_markFont; }
    const QRawFont &rawFont() const { return m_rawFont; }

    Kind kind(unsigned char byte) const { return m_kind[byte]; }
    qreal advance(unsigned char byte) const { return m_advance[byte]; }
    quint32 glyph(unsigned char byte) const { return m_glyph[byte]; }
    const QString &mnemonic(unsigned char byte) const { return m_mnemonic[byte]; }

    qreal lineHeight() const { return m_lineHeight; }
    qreal ascent() const { return m_ascent; }
    qreal tabWidth() const { return m_tabWidth; }
    qreal markWidth() const { return m_markWidth; }
    qreal widestAdvance() const { return m_widest; }
    qreal averageWidth() const { return m_average; }

    // The x after `byte` that starts at x (x counted from the start of its line).
    qreal next(qreal x, unsigned char byte) const
    {
        if (m_kind[byte] == Kind::Tab)
            return (static_cast<qint64>(x / m_tabWidth) + 1) * m_tabWidth;
        return x + m_advance[byte];
    }

    // The x after a run of bytes that starts at x. A run without tabs is the plain sum of its
    // advances; a tab depends on where it stands and is stepped through byte by byte.
    qreal next(qreal x, const char *run, std::size_t n) const
    {
        if (n == 0)
            return x; // an empty piece may have no storage at all
        if (std::memchr(run, '\t', n) != nullptr) {
            for (std::size_t i = 0; i < n; ++i)
                x = next(x, static_cast<unsigned char>(run[i]));
            return x;
        }
        return x + widthWithoutTabs(run, n);
    }
    // The width of a run of bytes that holds no tab.
    qreal widthWithoutTabs(const char *run, std::size_t n) const;

private:
    // The font engine gives advances in whole 64ths of a pixel. Counted in those units a run's
    // width is an integer sum, which needs no chain of floating-point additions and comes out
    // exactly as the sum of the advances one by one does; other advances are summed as qreals.
    static constexpr qreal kUnitsPerPixel = 64;

    QFont m_font;
    QFont m_markFont;
    QRawFont m_rawFont;
    std::array<Kind, 256> m_kind {};
    std::array<qreal, 256> m_advance {};
    std::array<std::uint32_t, 256> m_units {}; // m_advance in 64ths of a pixel, when m_exactUnits
    bool m_exactUnits = false; // every advance is a whole number of units, and not huge
    std::array<quint32, 256> m_glyph {};
    std::array<QString, 256> m_mnemonic;
    qreal m_lineHeight = 0;
    qreal m_ascent = 0;
    qreal m_tabWidth = 1;
    qreal m_markWidth = 0;
    qreal m_widest = 0;
    qreal m_average = 0;
};
