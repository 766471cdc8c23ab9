#include "widgets/text_area/text_area_mouse.h"

#include "widgets/text_area/text_area_editor.h"
#include "widgets/text_area/text_area_edits.h"
#include "widgets/text_area/text_area_view.h"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWheelEvent>

bool TextAreaMouse::press(QMouseEvent &event)
{
    const QPoint p = event.position().toPoint();
    if (event.button() == Qt::LeftButton) {
        m_dragging = true;
        m_wordDrag = false;
        m_area.edits().moveCaret(m_area.view().positionAt(p), event.modifiers() & Qt::ShiftModifier);
        event.accept();
        return true;
    }
    if (event.button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        // X11 primary selection: paste where clicked.
        m_area.edits().insertFromMimeAt(m_area.view().positionAt(p),
                                        QGuiApplication::clipboard()->mimeData(QClipboard::Selection));
        event.accept();
        return true;
    }
    return false;
}

void TextAreaMouse::move(const QMouseEvent &event)
{
    if (!m_dragging || !(event.buttons() & Qt::LeftButton))
        return;
    const QPoint p = event.position().toPoint();
    m_dragPoint = p;
    dragTo(p);
    // A pointer held still sends no move events, so the timer keeps the selection growing. A
    // running timer is not restarted, as steady movement would keep putting off its tick.
    if (!m_area.widget().viewport()->rect().contains(p) && !m_dragTimer.isActive())
        m_dragTimer.start(50, &m_area.widget());
}

void TextAreaMouse::release(const QMouseEvent &event)
{
    if (event.button() == Qt::LeftButton) {
        m_dragging = false;
        m_dragTimer.stop();
        m_area.edits().offerSelection();
    }
}

void TextAreaMouse::doubleClick(const QMouseEvent &event)
{
    if (event.button() != Qt::LeftButton)
        return;
    const auto [from, to] = m_area.model().wordAt(m_area.view().positionAt(event.position().toPoint()));
    // Until the button is released, dragging extends the selection word by word.
    m_dragging = true;
    m_wordDrag = true;
    m_wordFrom = from;
    m_wordTo = to;
    m_area.edits().select(from, to);
    m_area.edits().offerSelection();
}

bool TextAreaMouse::wheel(QWheelEvent &event)
{
    // Shift turns the wheel sideways.
    if (!(event.modifiers() & Qt::ShiftModifier) || event.angleDelta().x() != 0)
        return false;
    m_area.view().scrollSideways(-event.angleDelta().y() / 40);
    event.accept();
    return true;
}

bool TextAreaMouse::timerEvent(int timerId)
{
    if (timerId != m_dragTimer.timerId())
        return false;
    dragOutside();
    return true;
}

void TextAreaMouse::dragTo(QPoint point)
{
    const Pos pos = m_area.view().positionAt(point);
    if (!m_wordDrag) {
        m_area.edits().moveCaret(pos, true);
        return;
    }
    const auto [from, to] = m_area.model().wordAt(pos);
    if (pos < m_wordFrom)
        m_area.edits().select(m_wordTo, from);
    else
        m_area.edits().select(m_wordFrom, std::max(to, m_wordTo));
}

void TextAreaMouse::dragOutside()
{
    // Auto-scroll while a drag-select holds the pointer outside the view.
    const QPoint p = m_dragPoint;
    const QRect view = m_area.widget().viewport()->rect();
    if (!m_dragging || view.contains(p)) {
        m_dragTimer.stop();
        return;
    }
    const int lineHeight = static_cast<int>(m_area.view().metrics().lineHeight());
    const QPoint clamped(std::clamp(p.x(), -20, view.width() + 20),
                         std::clamp(p.y(), -lineHeight, view.height() + lineHeight));
    dragTo(clamped);
}
