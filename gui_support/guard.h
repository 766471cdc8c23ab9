#pragma once

#include "core/exception.h"
#include "gui_support/message_boxes.h"

#include <exception>
#include <new>
#include <string>
#include <utility>

#include <QObject>

// Every handler runs under this guard: a failure that escapes it ends the handler and is shown in
// the error box, and the program goes on. No exception may unwind through Qt's own frames, so
// the guard catches everything.
template<typename Handler>
void RunGuarded(Handler &&handler) noexcept
{
    try {
        try {
            std::forward<Handler>(handler)();
        } catch (const Exception &failure) {
            ShowFailure(failure.message());
        } catch (const std::bad_alloc &) {
            ShowFailure("Out of memory");
        } catch (const std::exception &failure) {
            ShowFailure(failure.what());
        } catch (...) {
            ShowFailure("Unknown failure");
        }
    } catch (...) {
        // The error box itself failed (out of memory while showing it): nothing more can be
        // shown, and the exception must not reach Qt.
    }
}

// connect() with the slot run under the guard.
template<typename Sender, typename Signal, typename Handler>
QMetaObject::Connection ConnectGuarded(const Sender *sender, Signal signal, const QObject *context,
                                       Handler handler)
{
    return QObject::connect(sender, signal, context,
                            [handler = std::move(handler)]() { RunGuarded(handler); });
}
