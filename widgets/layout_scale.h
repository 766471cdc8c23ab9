#pragma once

#include <QFont>
#include <QRect>

class QWidget;

// Window layouts are given in pixels at 96 pixels per inch. On another density the font grows
// with it, and positions and sizes follow the ratio of the font's text height to the height the
// same font has at 96 dpi (13 px for the 8-point window font).
qreal LayoutScale(const QFont &font);
QRect ScaledRect(const QRect &designRect, qreal scale);

// The window font: "MS Sans Serif" 8 pt, or the desktop's sans-serif face where it is missing.
QFont WindowFont();
// "MS Serif" at the given size, or a similar serif face.
QFont SerifFont(int pointSize);

// Scales the geometry of every direct child widget of `parent` (not of the children's own parts;
// call it again for a container whose children come from the layout too).
void ScaleChildGeometry(QWidget *parent, qreal scale);
