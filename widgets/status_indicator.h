#pragma once

#include <QWidget>

// A flat picture button used as a status indicator: never takes the focus, draws only its picture,
// centred; a thin raised frame while the mouse rests on it, a sunken one with the picture moved
// one pixel right and down while a mouse button is held on it. Clicking it does nothing.
class StatusIndicator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString picture READ picture WRITE setPicture)
public:
    explicit StatusIndicator(QWidget *parent = nullptr);

    QString picture() const { return m_picturePath; }
    void setPicture(const QString &path);

    bool isPressed() const { return m_pressed; }

signals:
    void visibilityChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_picturePath;
    QPixmap m_pixmap;
    bool m_hovered = false;
    bool m_pressed = false;
};
