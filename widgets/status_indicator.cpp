/*
 * Paints a picture with hover and press feedback. The mouse handlers only set two flags and
 * request a repaint; paintEvent tests the pressed flag first, so it wins over hover. Showing and
 * hiding emit a signal.
 */
#include "widgets/status_indicator.h"

#include "widgets/pictures.h"

#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

StatusIndicator::StatusIndicator(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void StatusIndicator::setPicture(const QString &path)
{
    m_picturePath = path;
    m_pixmap = LoadTransparentPicture(path);
    update();
}

void StatusIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_pressed)
        qDrawShadePanel(&painter, rect(), palette(), true, 1);
    else if (m_hovered)
        qDrawShadePanel(&painter, rect(), palette(), false, 1);
    if (m_pixmap.isNull())
        return;
    // Sized in logical units: 32 pixels at device pixel ratio 2 cover 16.
    QRect target(QPoint(0, 0), m_pixmap.deviceIndependentSize().toSize());
    target.moveCenter(rect().center());
    if (m_pressed)
        target.translate(1, 1);
    painter.drawPixmap(target, m_pixmap);
}

void StatusIndicator::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void StatusIndicator::leaveEvent(QEvent *)
{
    m_hovered = false;
    m_pressed = false;
    update();
}

void StatusIndicator::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    update();
    // An accepted press does not travel on to the parent widget.
    event->accept();
}

void StatusIndicator::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    update();
    event->accept();
}

void StatusIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit visibilityChanged();
}

void StatusIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hiding can come before any leave or release, and a stale flag would draw its frame at the
    // next show.
    m_hovered = false;
    m_pressed = false;
    emit visibilityChanged();
}
