// The mouse: a click places the caret, a drag selects (word by word after a double click) and
// scrolls while the pointer is outside the view, the middle button pastes the primary selection,
// Shift turns the wheel sideways.
#include "widgets/event_failure.h"
#include "widgets/text_area/text_area.h"

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

void TextArea::mousePressEvent(QMouseEvent *event)
{
    DropEventOnFailure(OnFailure::Silent, [&] {
        const QPoint p = event->position().toPoint();
        if (event->button() == Qt::LeftButton) {
            m_dragging = true;
            m_wordDrag = false;
            moveCaret(positionAt(p), event->modifiers() & Qt::ShiftModifier);
            event->accept();
            return;
        }
        if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
            // X11 primary selection: paste where clicked.
            m_model.setCaret(positionAt(p));
            insertFromMime(QGuiApplication::clipboard()->mimeData(QClipboard::Selection));
            caretMoved();
            event->accept();
            return;
        }
        QAbstractScrollArea::mousePressEvent(event);
    });
}

void TextArea::mouseMoveEvent(QMouseEvent *event)
{
    DropEventOnFailure(OnFailure::Silent, [&] {
        if (!m_dragging || !(event->buttons() & Qt::LeftButton))
            return;
        const QPoint p = event->position().toPoint();
        m_dragPoint = p;
        dragTo(p);
        if (!viewport()->rect().contains(p) && !m_dragTimer.isActive())
            m_dragTimer.start(50, this);
    });
}

void TextArea::mouseReleaseEvent(QMouseEvent *event)
{
    DropEventOnFailure(OnFailure::Silent, [&] {
        if (event->button() == Qt::LeftButton) {
            m_dragging = false;
            m_dragTimer.stop();
            updatePrimarySelection();
        }
    });
}

void TextArea::dragTo(QPoint point)
{
    const Pos pos = positionAt(point);
    if (!m_wordDrag) {
        moveCaret(pos, true);
        return;
    }
    const auto [from, to] = m_model.wordAt(pos);
    if (pos < m_wordFrom)
        m_model.select(m_wordTo, from);
    else
        m_model.select(m_wordFrom, std::max(to, m_wordTo));
    caretMoved();
}

void TextArea::dragOutside()
{
    // Auto-scroll while a drag-select holds the pointer outside the view.
    const QPoint p = m_dragPoint;
    if (!m_dragging || viewport()->rect().contains(p)) {
        m_dragTimer.stop();
        return;
    }
    const int lineHeight = static_cast<int>(m_layout.metrics().lineHeight());
    const QPoint clamped(std::clamp(p.x(), -20, viewport()->width() + 20),
                         std::clamp(p.y(), -lineHeight, viewport()->height() + lineHeight));
    dragTo(clamped);
}

void TextArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    DropEventOnFailure(OnFailure::Silent, [&] {
        if (event->button() != Qt::LeftButton)
            return;
        const auto [from, to] = m_model.wordAt(positionAt(event->position().toPoint()));
        m_model.select(from, to);
        // Until the button is released, dragging extends the selection word by word.
        m_dragging = true;
        m_wordDrag = true;
        m_wordFrom = from;
        m_wordTo = to;
        caretMoved();
        updatePrimarySelection();
    });
}

void TextArea::wheelEvent(QWheelEvent *event)
{
    // Shift turns the wheel sideways.
    if ((event->modifiers() & Qt::ShiftModifier) && event->angleDelta().x() == 0) {
        QScrollBar *h = horizontalScrollBar();
        const int steps = event->angleDelta().y() / 40;
        h->setValue(h->value() - steps * h->singleStep());
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}
