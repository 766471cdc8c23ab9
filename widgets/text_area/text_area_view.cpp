// The view: scroll ranges and positions, and where characters stand in the viewport.
#include "widgets/text_area/text_area_view.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QAbstractScrollArea>
#include <QScrollBar>

TextAreaView::TextAreaView(QAbstractScrollArea &widget, const TextModel &model, const TextLayout &layout)
    : m_widget(widget)
    , m_model(model)
    , m_layout(layout)
{}

int TextAreaView::firstLine() const
{
    return m_widget.verticalScrollBar()->value();
}

int TextAreaView::visibleLines() const
{
    return static_cast<int>(std::ceil(m_widget.viewport()->height() / metrics().lineHeight()));
}

int TextAreaView::fullyVisibleLines() const
{
    return std::max(1, static_cast<int>(m_widget.viewport()->height() / metrics().lineHeight()));
}

void TextAreaView::updateScrollBars()
{
    const auto lines = static_cast<qint64>(m_model.lineCount());
    QScrollBar *v = m_widget.verticalScrollBar();
    v->setRange(0, static_cast<int>(std::clamp<qint64>(lines - fullyVisibleLines(), 0, INT_MAX)));
    v->setPageStep(fullyVisibleLines());
    v->setSingleStep(1);
    const qreal content = m_layout.scrollWidth() + 2 * kMargin + 1;
    setHorizontalRange(std::ceil(content - m_widget.viewport()->width()), 1);
}

qreal TextAreaView::scrollX() const
{
    return static_cast<qreal>(m_widget.horizontalScrollBar()->value()) * m_scrollUnit;
}

void TextAreaView::setHorizontalRange(qreal pixels, int smallestUnit)
{
    QScrollBar *h = m_widget.horizontalScrollBar();
    const qreal kept = scrollX();
    // A text holds at most 2^31 bytes, each a few dozen pixels at most: the unit stays small.
    constexpr qreal kMostUnits = INT_MAX / 2;
    int unit = smallestUnit;
    while (pixels / unit > kMostUnits && unit < (1 << 20))
        unit *= 2;
    const auto units = [&](qreal px) {
        return static_cast<int>(std::clamp<qreal>(std::ceil(px / unit), 0, kMostUnits));
    };
    const bool rescaled = unit != m_scrollUnit;
    m_scrollUnit = unit;
    h->setRange(0, units(pixels));
    h->setPageStep(std::max(1, units(m_widget.viewport()->width())));
    h->setSingleStep(std::max(1, units(metrics().averageWidth() * 2)));
    if (rescaled)
        setScrollX(kept);
}

void TextAreaView::setScrollX(qreal pixels)
{
    m_widget.horizontalScrollBar()->setValue(static_cast<int>(
        std::clamp<qreal>(std::floor(pixels / m_scrollUnit), 0, m_widget.horizontalScrollBar()->maximum())));
}

QRect TextAreaView::characterRect(Pos pos) const
{
    pos = std::clamp<Pos>(pos, 0, m_model.size());
    return characterRect(pos, m_model.lineOf(pos), m_layout.xOf(pos));
}

QRect TextAreaView::rangeRect(Pos first, Pos last) const
{
    if (last < first)
        return {};
    last = std::min(last, first + (kAccessibleTextLimit - 1));
    const Pos size = m_model.size();
    const Pos from = std::clamp<Pos>(first, 0, size);
    const Pos to = std::clamp<Pos>(last, 0, size);
    const ByteMetrics &metrics = m_layout.metrics();

    // Rows only grow along the range, and within a line x only grows: the union is the rectangle of
    // the first offset and of the last, widened to the leftmost offset (a line start, when the range
    // reaches one) and to the offset whose rectangle reaches furthest right. One walk finds them.
    // A line ends at a CR LF pair; both bytes of the pair, and the end of the text, have rectangles
    // one pixel wide at their x, the CR's advance counted into the LF's x.
    const auto [head, tail] = m_model.pieces(from, std::min(size, to + 2));
    const auto byteAt = [&head = head, &tail = tail, from](Pos pos) {
        const auto i = static_cast<std::size_t>(pos - from);
        return static_cast<unsigned char>(i < head.size() ? head[i] : tail[i - head.size()]);
    };
    const auto breakAt = [&](Pos pos) {
        return pos + 1 < size && byteAt(pos) == '\r' && byteAt(pos + 1) == '\n';
    };

    std::size_t line = m_model.lineOf(from);
    qreal x = m_layout.xOf(from);
    QRect united = characterRect(from, line, x);
    Pos reach = from;
    std::size_t reachLine = line;
    qreal reachX = x;
    qreal reachRight = -1;
    bool lineStartSeen = false;
    bool afterBreak = from > 0 && m_model.lineEnd(line) == from - 1; // `from` is the LF of a pair
    for (Pos pos = from;; ++pos) {
        const bool isBreak = breakAt(pos);
        const qreal right = isBreak || afterBreak || pos == size
            ? x + 1
            : x + std::max<qreal>(1, metrics.next(x, byteAt(pos)) - x);
        if (right > reachRight) {
            reachRight = right;
            reach = pos;
            reachLine = line;
            reachX = x;
        }
        if (pos == to)
            break;
        if (afterBreak) {
            ++line;
            x = 0;
            afterBreak = false;
            if (!lineStartSeen) // every line starts at the same x, the leftmost there is
                united |= characterRect(pos + 1, line, 0);
            lineStartSeen = true;
            continue;
        }
        afterBreak = isBreak;
        x = metrics.next(x, byteAt(pos));
    }
    united |= characterRect(reach, reachLine, reachX);
    return united | characterRect(to, line, x);
}

QRect TextAreaView::characterRect(Pos pos, std::size_t line, qreal x) const
{
    const ByteMetrics &metrics = m_layout.metrics();
    const qreal right = pos < m_model.lineEnd(line) ? metrics.next(x, m_model.at(pos)) : x;
    const qreal top =
        (static_cast<qreal>(line) - m_widget.verticalScrollBar()->value()) * metrics.lineHeight();
    // Kept within int range for characters far outside the view.
    const qreal left = std::clamp<qreal>(kMargin + x - scrollX(), -1e9, 1e9);
    return QRectF(left, std::clamp<qreal>(top, -1e9, 1e9), std::max<qreal>(1, right - x),
                  metrics.lineHeight())
        .toAlignedRect();
}

TextAreaView::Pos TextAreaView::positionAt(QPoint point) const
{
    const auto row = static_cast<qint64>(std::floor(point.y() / metrics().lineHeight()));
    const auto line = std::clamp<qint64>(m_widget.verticalScrollBar()->value() + row, 0,
                                         static_cast<qint64>(m_model.lineCount()) - 1);
    const qreal x = point.x() - kMargin + scrollX();
    return m_layout.positionInLine(static_cast<std::size_t>(line), x);
}

void TextAreaView::ensureCaretVisible()
{
    const Pos caret = m_model.caret();
    const auto line = static_cast<qint64>(m_model.lineOf(caret));
    QScrollBar *v = m_widget.verticalScrollBar();
    if (line < v->value())
        v->setValue(static_cast<int>(line));
    else if (line >= v->value() + fullyVisibleLines())
        v->setValue(static_cast<int>(line - fullyVisibleLines() + 1));

    const qreal x = m_layout.xOf(caret);
    const int width = m_widget.viewport()->width() - 2 * kMargin - 1;
    const qreal scrolled = scrollX();
    // Jump by a third of the width, as the classic edit control does, rather than pixel by pixel.
    if (x < scrolled) {
        setScrollX(std::max<qreal>(0, x - width / 3.0));
    } else if (x > scrolled + width) {
        // The range ends where the widest line's end meets the right edge; a caret beyond that
        // (a long line whose width is not measured yet) widens it to just that far.
        const qreal reach = std::ceil(x - width);
        if (static_cast<qreal>(m_widget.horizontalScrollBar()->maximum()) * m_scrollUnit < reach)
            setHorizontalRange(reach, m_scrollUnit);
        setScrollX(x - width * 2 / 3.0);
    }
}

void TextAreaView::scrollToStart()
{
    m_widget.horizontalScrollBar()->setValue(0);
    m_widget.verticalScrollBar()->setValue(0);
}

void TextAreaView::scrollLines(int lines)
{
    QScrollBar *v = m_widget.verticalScrollBar();
    v->setValue(v->value() + lines);
}

void TextAreaView::scrollSideways(int steps)
{
    QScrollBar *h = m_widget.horizontalScrollBar();
    h->setValue(h->value() + steps * h->singleStep());
}
