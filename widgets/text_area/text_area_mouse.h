#pragma once

#include "core/text/text_model.h"

#include <QBasicTimer>
#include <QPoint>

class QMouseEvent;
class QWheelEvent;
class TextAreaEditor;

// The mouse on a text area: a click places the caret, a drag selects (word by word after a double
// click) and scrolls while the pointer is outside the view, the middle button pastes the primary
// selection, Shift turns the wheel sideways. It owns the drag-select: whether one is under way, the
// word it began on and where the pointer holds it.
class TextAreaMouse
{
public:
    using Pos = TextModel::Pos;

    // The drag timer's events go to the area, which hands them to timerEvent().
    explicit TextAreaMouse(TextAreaEditor &area)
        : m_area(area)
    {}
    TextAreaMouse(const TextAreaMouse &) = delete;
    TextAreaMouse &operator=(const TextAreaMouse &) = delete;

    // press and wheel say whether they took the event; the area leaves one they did not take to its
    // base class.
    bool press(QMouseEvent &event);
    void move(const QMouseEvent &event);
    void release(const QMouseEvent &event);
    void doubleClick(const QMouseEvent &event);
    bool wheel(QWheelEvent &event);
    // Whether the timer was the drag timer (its tick was then handled).
    bool timerEvent(int timerId);
    // The area lost the focus: a drag under way ends there.
    void focusLost() { m_dragging = false; }

private:
    void dragTo(QPoint viewportPoint);
    void dragOutside(); // while a drag-select holds the pointer outside the view

    TextAreaEditor &m_area;
    bool m_dragging = false;
    bool m_wordDrag = false; // a drag that began with a double click
    Pos m_wordFrom = 0; // the word it began on
    Pos m_wordTo = 0;
    QPoint m_dragPoint; // where the pointer was last seen, in viewport coordinates
    QBasicTimer m_dragTimer;
};
