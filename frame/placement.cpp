#include "frame/placement.h"

#include "platform/window_manager.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QWidget>

QScreen *ScreenOf(const QWidget *owner)
{
    if (owner && owner->screen())
        return owner->screen();
    return QGuiApplication::primaryScreen();
}

QScreen *ScreenForNewBox()
{
    return ScreenOf(QApplication::activeWindow());
}

QPoint CentredTopLeft(const QRect &area, QSize size, Overhang overhang)
{
    int left = (area.width() - size.width()) / 2;
    int top = (area.height() - size.height()) / 2;
    // An 800-wide area and a 1000-wide box give left = -100; refused, that becomes 0 and the
    // excess runs off the right.
    if (overhang == Overhang::Refused) {
        left = std::max(0, left);
        top = std::max(0, top);
    }
    return {area.left() + left, area.top() + top};
}

void CentreFrameOn(QWidget &window, const QScreen *screen, Overhang overhang,
                   std::optional<QSize> designOuter)
{
    if (!screen)
        return;
    PlaceFrame(
        window, *screen,
        [overhang](const QRect &area, QSize outer) { return CentredTopLeft(area, outer, overhang); },
        designOuter);
}

FocusReturn::FocusReturn(QWidget *window)
    : m_window(window)
    , m_focus(QApplication::focusWidget())
{}

FocusReturn::~FocusReturn()
{
    // Null once the window has been destroyed, which may happen while the box is open.
    if (!m_window)
        return;
    m_window->activateWindow();
    // The remembered widget may be gone by now, or sit in another window.
    if (m_focus && m_focus->window() == m_window)
        m_focus->setFocus(Qt::ActiveWindowFocusReason);
}

void ClosePopupsWhenFinished(QDialog &dialog)
{
    QObject::connect(&dialog, &QDialog::finished, &dialog, [] {
        // Hiding a popup takes it off Qt's stack of popups; the bound guards against one that
        // shows itself again as it hides.
        constexpr int kMostPopups = 16;
        for (int i = 0; i < kMostPopups; ++i) {
            QWidget *popup = QApplication::activePopupWidget();
            if (!popup)
                break;
            popup->hide();
        }
    });
}
