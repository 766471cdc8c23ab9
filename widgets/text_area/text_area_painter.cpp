/*
 * Paints the visible part of a text model, going line by line and, within a line, from the first
 * byte in view to the right edge. Selection backgrounds, marks and fallback characters are drawn
 * at once, while glyphs are gathered in two pairs of lists and drawn together at the end of
 * paintLines(). Preedit text and caret are separate calls that belong after paintLines(), or the
 * lines would be drawn over them.
 */
#include "widgets/text_area/text_area_painter.h"

#include "frame/text_codec.h"

#include <algorithm>

#include <QGlyphRun>
#include <QPainter>
#include <QPalette>

TextAreaPainter::TextAreaPainter(QPainter &painter, const QPalette &palette, const TextModel &model,
                                 const TextLayout &layout)
    : m_painter(painter)
    , m_palette(palette)
    , m_model(model)
    , m_layout(layout)
    , m_metrics(layout.metrics())
{}

void TextAreaPainter::paintLines(const View &view)
{
    m_view = view;
    m_selStart = m_model.selectionStart();
    m_selEnd = m_model.selectionEnd();
    m_view.showSelection = view.showSelection && m_model.hasSelection();
    const auto lines = static_cast<qint64>(m_model.lineCount());
    const qint64 last = std::min<qint64>(lines - 1, view.firstLine + view.lines);
    for (qint64 line = view.firstLine; line <= last; ++line)
        paintLine(static_cast<std::size_t>(line),
                  static_cast<qreal>(line - view.firstLine) * m_metrics.lineHeight());
    // Drawn after the loop, so that no selection background can cover a glyph.
    flush(m_glyphs, m_positions, m_palette.color(QPalette::Text));
    flush(m_selectedGlyphs, m_selectedPositions, m_palette.color(QPalette::HighlightedText));
}

std::pair<TextAreaPainter::Pos, qreal> TextAreaPainter::firstShown(std::size_t line, Pos end) const
{
    // From the byte that reaches into the view on the left.
    auto [pos, x] =
        m_layout.checkpointBeforeX(line, m_view.scrollX - m_metrics.widestAdvance() - m_metrics.tabWidth());
    // Steps over bytes that end left of the viewport. With left = -96, a byte ending at x = 95
    // lies at -1 and is skipped, while the next, ending at 103, reaches 7 and is returned with its
    // x of 95. A line wholly to the left yields its end, and no byte of it is painted.
    while (pos < end) {
        const qreal next = m_metrics.next(x, m_model.at(pos));
        if (m_view.left + next >= 0)
            break;
        x = next;
        ++pos;
    }
    return {pos, x};
}

void TextAreaPainter::paintLine(std::size_t line, qreal top)
{
    const Pos start = m_model.lineStart(line);
    const Pos end = m_model.lineEnd(line);
    auto [pos, x] = firstShown(line, end);
    if (m_view.showSelection && m_selStart <= end && m_selEnd > start)
        paintSelection(start, end, top);
    // Until the view's right edge.
    for (; pos < end && m_view.left + x < m_view.width; ++pos) {
        const unsigned char b = m_model.at(pos);
        const qreal next = m_metrics.next(x, b);
        paintByte(b, x, top, m_view.showSelection && pos >= m_selStart && pos < m_selEnd);
        x = next;
    }
}

// Fills the background of the selected part of one line, before its bytes are painted. An empty
// line inside the selection has from = to = 0 and still shows a strip one space wide, for its line
// break.
void TextAreaPainter::paintSelection(Pos start, Pos end, qreal top)
{
    const qreal from = m_selStart <= start ? 0 : m_layout.xOf(m_selStart);
    qreal to = m_selEnd >= end ? m_layout.xOf(end) : m_layout.xOf(m_selEnd);
    if (m_selEnd > end)
        to += m_metrics.advance(' '); // the selected line break
    // Cut to the viewport, since a long line may extend far beyond it; a part wholly out of view
    // leaves b <= a and is not filled.
    const qreal a = std::max<qreal>(m_view.left + from, 0);
    const qreal b = std::min<qreal>(m_view.left + to, m_view.width);
    if (b > a)
        m_painter.fillRect(QRectF(a, top, b - a, m_metrics.lineHeight()),
                           m_palette.color(QPalette::Highlight));
}

void TextAreaPainter::paintByte(unsigned char byte, qreal x, qreal top, bool selected)
{
    const QPointF at(m_view.left + x, top + m_metrics.ascent()); // on the baseline
    switch (m_metrics.kind(byte)) {
    // Glyph and position are queued as a pair: the two lists of an ink must stay equally long, as
    // flush() matches them by index.
    case ByteMetrics::Kind::Glyph:
        (selected ? m_selectedGlyphs : m_glyphs).push_back(m_metrics.glyph(byte));
        (selected ? m_selectedPositions : m_positions).push_back(at);
        break;
    case ByteMetrics::Kind::Fallback:
        m_painter.setFont(m_metrics.font());
        m_painter.setPen(m_palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        m_painter.drawText(at, QString(ToQChar(byte)));
        break;
    case ByteMetrics::Kind::Mark:
        paintMark(byte, x, top, selected);
        break;
    case ByteMetrics::Kind::Tab:
        break;
    }
}

void TextAreaPainter::paintMark(unsigned char byte, qreal x, qreal top, bool selected)
{
    // One pixel is left free on each side, so a mark with an advance of 20 gets a box 18 wide and
    // neighbouring marks stand 2 apart.
    const QRectF box(m_view.left + x + 1, top + 1, m_metrics.markWidth() - 2, m_metrics.lineHeight() - 2);
    const QColor ink = m_palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor faint = ink;
    faint.setAlphaF(0.6f);
    m_painter.setPen(QPen(faint, 0));
    m_painter.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the one-pixel outline within the box.
    m_painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    m_painter.setFont(m_metrics.markFont());
    m_painter.setPen(ink);
    m_painter.drawText(box, Qt::AlignCenter, m_metrics.mnemonic(byte));
}

void TextAreaPainter::flush(QList<quint32> &glyphs, QList<QPointF> &positions, const QColor &color)
{
    if (glyphs.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(m_metrics.rawFont());
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    m_painter.setPen(color);
    // The positions are already in viewport coordinates, so the run is drawn from the origin.
    m_painter.drawGlyphRun(QPointF(0, 0), run);
    // Emptied so that another paintLines() on this painter does not draw the same glyphs again.
    glyphs.clear();
    positions.clear();
}

void TextAreaPainter::paintPreedit(const QRect &caret, const QString &preedit)
{
    const qreal lineHeight = m_metrics.lineHeight();
    m_painter.setFont(m_metrics.font());
    QRectF box(caret.left(), caret.top(), QFontMetricsF(m_metrics.font()).horizontalAdvance(preedit),
               lineHeight);
    // Hides the text beneath, which is covered and not moved aside.
    m_painter.fillRect(box, m_palette.color(QPalette::Base));
    m_painter.setPen(m_palette.color(QPalette::Text));
    m_painter.drawText(QPointF(box.left(), box.top() + m_metrics.ascent()), preedit);
    // The underline runs one pixel above the bottom edge, so that it stays within the line.
    m_painter.drawLine(box.bottomLeft() - QPointF(0, 1), box.bottomRight() - QPointF(0, 1));
}

void TextAreaPainter::paintCaret(const QRect &caret)
{
    m_painter.fillRect(QRectF(caret.left(), caret.top(), 1, m_metrics.lineHeight()),
                       m_palette.color(QPalette::Text));
}
