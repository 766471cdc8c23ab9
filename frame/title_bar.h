#pragma once

#include "core/scoped_override.h"

#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>
#include <QWindow>

class QLabel;
class QMenu;
class QToolButton;

// A title bar of the program's own, for a desktop where the compositor leaves the title bar to its
// clients (a Wayland compositor without server-side decorations): the toolkit's stand-in there
// offers a maximise button whatever a window's flags say, and this program refuses that state.
// Such a window is made frameless and carries this bar at its top instead: its icon, its caption,
// a minimise button where its flags ask for one, and a close button. The bar is added above the
// client area, which keeps its size: the window grows by the bar's height.

// Whether the program's windows carry their own title bar: on Wayland when the compositor draws no
// title bars. Decided at the first call, which must come before the first window is made: it then
// also keeps the toolkit from adding its own title bar to windows the program does not make itself
// (a box the file dialog opens).
bool OwnTitleBars();

// Tests decide it instead of the compositor for as long as this lives.
class ScopedOwnTitleBars : public ScopedOverride<std::optional<bool>>
{
public:
    explicit ScopedOwnTitleBars(bool own);
};

class TitleBar : public QWidget
{
    Q_OBJECT
public:
    // What the bar shows left of the caption: the window's icon, or nothing (the boxes carry none).
    enum class Icon { Window, None };

    TitleBar(QWidget &window, Icon icon);

    // The edges of the window a press at `position` (window coordinates) resizes; none for a window
    // of fixed size, and none away from the edges.
    Qt::Edges resizeEdgesAt(QPoint position) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool sizeable() const;
    void followWindow();
    void followIcon();
    void followActivation();
    void watchPlatformWindow();
    bool platformWindowEvent(QEvent *event);
    void showEdgeCursor(QPoint position, QWidget *under);
    void closeWindow();

    QWidget &m_window;
    Icon m_iconKind;
    QLabel *m_icon;
    QLabel *m_caption;
    QToolButton *m_minimize = nullptr;
    QToolButton *m_close;
    QMenu *m_menu = nullptr; // where the window's flags ask for a window menu
    QPointer<QWindow> m_watched; // the platform window whose edge presses resize it
    bool m_edgeCursor = false;
};

// How a window without a layout of its own, a scroll area, makes room for the bar: it keeps the
// top `height` pixels free of its client area.
using BarRoom = std::function<void(int height)>;

// Gives `window`, a top-level window whose flags and client size are final and whose platform
// window is not yet made, a title bar of the program's own when OwnTitleBars() says so; returns
// it, or null when the window keeps the desktop's. A window with a layout makes room through a top
// contents margin; one whose controls stand at fixed places has them moved down; a scroll area
// passes `room`. In every case the window grows by the bar's height.
TitleBar *AddOwnTitleBar(QWidget &window, TitleBar::Icon icon, const BarRoom &room = {});
