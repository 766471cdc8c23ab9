/*
 * Draws a push button whose picture and caption form one centred group, with the picture on either
 * side. The setters only store state and ask for a repaint. faceLayout() works out both rectangles
 * from that state at each paint, and paintEvent() draws the style's bevel first, then the group,
 * then the focus frame.
 */
#include "ui/picture_button.h"

#include "ui/pictures.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
constexpr int kPictureSize = 16;
constexpr int kGap = 4;
} // namespace

PictureButton::PictureButton(QWidget *parent)
    : QPushButton(parent)
{}

void PictureButton::setPicture(const QString &path)
{
    m_picturePath = path;
    m_pixmap = LoadTransparentPicture(path);
    update();
}

void PictureButton::setPictureRight(bool right)
{
    m_pictureRight = right;
    update();
}

void PictureButton::setScale(qreal scale)
{
    m_scale = scale;
    update();
}

PictureButton::FaceLayout PictureButton::faceLayout() const
{
    const int pictureSize = qRound(kPictureSize * m_scale);
    // The gap counts only between two things: without a picture or a caption it is 0, so whichever
    // remains is centred by itself.
    const int gap = m_pixmap.isNull() || text().isEmpty() ? 0 : qRound(kGap * m_scale);
    const QFontMetrics fm(font());
    const QSize captionSize(fm.horizontalAdvance(text()), fm.height());
    const int pictureWidth = m_pixmap.isNull() ? 0 : pictureSize;
    const int groupWidth = pictureWidth + gap + captionSize.width();
    // At width 100 and scale 1, a caption 40 wide makes a group of 16 + 4 + 40 = 60, so x is 20
    // and, with the picture on the left, the caption starts at 40.
    int x = (width() - groupWidth) / 2;
    const int pictureY = (height() - pictureSize) / 2;
    const int captionY = (height() - captionSize.height()) / 2;
    FaceLayout layout;
    if (m_pictureRight) {
        layout.caption = QRect(QPoint(x, captionY), captionSize);
        layout.picture = QRect(x + captionSize.width() + gap, pictureY, pictureWidth, pictureSize);
    } else {
        layout.picture = QRect(x, pictureY, pictureWidth, pictureSize);
        layout.caption = QRect(QPoint(x + pictureWidth + gap, captionY), captionSize);
    }
    if (isDown()) {
        layout.picture.translate(1, 1);
        layout.caption.translate(1, 1);
    }
    return layout;
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The frame and face come from the style; picture and caption are placed by our own rule.
    option.text.clear();
    // Text and icon are cleared so that the style cannot draw them a second time.
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const FaceLayout layout = faceLayout();
    if (!m_pixmap.isNull())
        painter.drawPixmap(layout.picture, m_pixmap);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(layout.caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
