#pragma once

#include <exception>
#include <utility>

#include <QApplication>

// What our widgets do when the work of one of their events fails: an edit that would make the
// text too long, memory running out while laying out, copying or building a menu. The work is
// dropped, the widget stays as it was, and nothing unwinds through Qt's event dispatch. A widget
// shows no box: the error box is for failures that end a window's handler (RunGuarded).

// Whether the user hears that the event was dropped: a refused edit beeps; painting, a query or a
// menu that cannot be had stays silent.
enum class OnFailure { Silent, Beep };

// True when the work ran to its end.
template<typename Work>
bool DropEventOnFailure(OnFailure answer, Work &&work) noexcept
{
    try {
        std::forward<Work>(work)();
        return true;
    } catch (const std::exception &) {
        if (answer == OnFailure::Beep)
            QApplication::beep();
        return false;
    }
}
