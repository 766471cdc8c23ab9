#include "widgets/picture_button.h"

#include "widgets/pictures.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
constexpr int kPictureSize = 16;
constexpr int kGap = 4;
// The face's edge that picture and caption leave free on each side, at 96 dpi: the button's
// outline and the light line of its bevel inside it.
constexpr int kBevel = 2;

// The narrow faces a caption falls back to, at the size of the window font.
QFont narrowFace(const QFont &regular)
{
    QFont narrow = regular;
    narrow.setFamilies({QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Arial Narrow"),
                        QStringLiteral("Nimbus Sans Narrow"), QStringLiteral("DejaVu Sans Condensed")});
    return narrow;
}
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
    const int gap = m_pixmap.isNull() || text().isEmpty() ? 0 : qRound(kGap * m_scale);
    const int pictureWidth = m_pixmap.isNull() ? 0 : pictureSize;
    const auto groupWidthIn = [&](const QFont &font) {
        return pictureWidth + gap + QFontMetrics(font).horizontalAdvance(text());
    };
    // The window font while the group leaves the bevel free, else a narrow face: a caption too
    // wide for its button would cover the bevel.
    FaceLayout layout;
    layout.captionFont = font();
    if (groupWidthIn(layout.captionFont) > width() - 2 * qRound(kBevel * m_scale))
        layout.captionFont = narrowFace(font());
    const QFontMetrics fm(layout.captionFont);
    const QSize captionSize(fm.horizontalAdvance(text()), fm.height());
    const int groupWidth = groupWidthIn(layout.captionFont);
    int x = (width() - groupWidth) / 2;
    const int pictureY = (height() - pictureSize) / 2;
    const int captionY = (height() - captionSize.height()) / 2;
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
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const FaceLayout layout = faceLayout();
    if (!m_pixmap.isNull())
        painter.drawPixmap(layout.picture, m_pixmap);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.setFont(layout.captionFont);
    painter.drawText(layout.caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
