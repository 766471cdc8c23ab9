#pragma once

#include "core/text/text_model.h"
#include "widgets/accessible_text_units.h"
#include "widgets/text_area/text_area_layout.h"

#include <QPoint>
#include <QRect>

class QAbstractScrollArea;

// The view of a text area onto its text: which lines and columns the viewport shows, the scroll
// bars that say so, and where each character stands in viewport coordinates. It owns the unit the
// horizontal scroll bar counts in; the scroll bars' values are the view's position. It reads the
// content and its layout and changes neither.
class TextAreaView
{
public:
    using Pos = TextModel::Pos;

    // The blank a line's x = 0 stands from the viewport's left edge, in pixels.
    static constexpr int kMargin = 2;

    TextAreaView(QAbstractScrollArea &widget, const TextModel &model, const TextLayout &layout);
    TextAreaView(const TextAreaView &) = delete;
    TextAreaView &operator=(const TextAreaView &) = delete;

    const TextLayout &layout() const { return m_layout; }
    const ByteMetrics &metrics() const { return m_layout.metrics(); }

    // The rectangle of the character at pos (an empty-width caret rectangle at a line end), in
    // viewport coordinates.
    QRect characterRect(Pos pos) const;
    // The same for a character known to stand in `line` at x.
    QRect characterRect(Pos pos, std::size_t line, qreal x) const;
    // The union of characterRect over the offsets [first, last], both included, of which only the
    // first kAccessibleTextLimit count (an offset past the end stands for the end): in one pass over
    // at most that many bytes, whatever the length of the text.
    QRect rangeRect(Pos first, Pos last) const;
    // The position nearest a viewport point.
    Pos positionAt(QPoint viewportPoint) const;

    int firstLine() const; // at the top of the viewport
    int visibleLines() const; // the last, partly shown one included
    int fullyVisibleLines() const; // at least 1
    // The horizontal scroll position in pixels.
    qreal scrollX() const;

    // The scroll ranges anew, for the content and the viewport as they are now.
    void updateScrollBars();
    // Back to the first line and column.
    void scrollToStart();
    // Scrolls by whole lines (down for a positive count) and sideways by steps of the bar.
    void scrollLines(int lines);
    void scrollSideways(int steps);
    // Scrolls just enough that the caret is in sight.
    void ensureCaretVisible();

private:
    // Sets the horizontal range to `pixels`, in the smallest unit from `smallestUnit` up that holds
    // it; the view stays where it was.
    void setHorizontalRange(qreal pixels, int smallestUnit);
    void setScrollX(qreal pixels);

    QAbstractScrollArea &m_widget;
    const TextModel &m_model;
    const TextLayout &m_layout;
    // Pixels per step of the horizontal scroll bar's value, a power of two: a line wider than the
    // bar's int range of pixels can still be scrolled to its end.
    int m_scrollUnit = 1;
};
