#include "widgets/layout_scale.h"

#include <cmath>

#include <QFontMetricsF>
#include <QWidget>

qreal LayoutScale(const QFont &font)
{
    QFont atDesignDensity = font;
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : 8.0;
    atDesignDensity.setPixelSize(qRound(points * 96.0 / 72.0));
    const qreal designHeight = QFontMetricsF(atDesignDensity).height();
    const qreal height = QFontMetricsF(font).height();
    if (designHeight <= 0)
        return 1.0;
    const qreal scale = height / designHeight;
    // Rounding noise of font metrics must not move a layout that is meant to stay as designed.
    return std::abs(scale - 1.0) < 0.05 ? 1.0 : scale;
}

QRect ScaledRect(const QRect &designRect, qreal scale)
{
    if (scale == 1.0)
        return designRect;
    const int left = qRound(designRect.left() * scale);
    const int top = qRound(designRect.top() * scale);
    const int right = qRound((designRect.left() + designRect.width()) * scale);
    const int bottom = qRound((designRect.top() + designRect.height()) * scale);
    return QRect(left, top, right - left, bottom - top);
}

QFont WindowFont()
{
    QFont font;
    // Faces with the narrow metrics the layout was drawn for come first, so that every caption
    // fits its button; the desktop's sans-serif face is the last resort.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Arimo"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans Condensed")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

QFont SerifFont(int pointSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Serif"), QStringLiteral("Liberation Serif"),
                      QStringLiteral("Times New Roman"), QStringLiteral("Nimbus Roman"),
                      QStringLiteral("DejaVu Serif")});
    font.setStyleHint(QFont::Serif);
    font.setPointSize(pointSize);
    return font;
}

void ScaleChildGeometry(QWidget *parent, qreal scale)
{
    if (scale == 1.0)
        return;
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow())
            continue;
        widget->setGeometry(ScaledRect(widget->geometry(), scale));
    }
}
