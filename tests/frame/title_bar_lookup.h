#pragma once

#include "frame/title_bar.h"

#include <QWidget>

// The program's own title bar on a window, and a control on it by objectName; null where the
// window has none.
inline TitleBar *barOf(QWidget &window)
{
    return window.findChild<TitleBar *>("TitleBar");
}

template<typename Control = QWidget>
Control *inBar(QWidget &window, const char *name)
{
    TitleBar *bar = barOf(window);
    return bar ? bar->findChild<Control *>(name) : nullptr;
}
