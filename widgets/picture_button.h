#pragma once

#include <QPushButton>

// A push button with a 16 x 16 picture beside its caption. Picture and caption form one group,
// 4 px apart at 96 dpi, centred on the face; the picture stands left of the caption unless
// pictureRight is set. While the button is held down the group moves one pixel right and down.
class PictureButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString picture READ picture WRITE setPicture)
    Q_PROPERTY(bool pictureRight READ pictureRight WRITE setPictureRight)
public:
    explicit PictureButton(QWidget *parent = nullptr);

    QString picture() const { return m_picturePath; }
    void setPicture(const QString &path);
    bool pictureRight() const { return m_pictureRight; }
    void setPictureRight(bool right);

    // Layout scale against 96 dpi, for the gap and the picture size.
    void setScale(qreal scale);

    // Where picture and caption go on the face, and the caption's font, for tests and painting.
    struct FaceLayout
    {
        QRect picture;
        QRect caption;
        QFont captionFont;
    };
    FaceLayout faceLayout() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_picturePath;
    QPixmap m_pixmap;
    bool m_pictureRight = false;
    qreal m_scale = 1.0;
};
