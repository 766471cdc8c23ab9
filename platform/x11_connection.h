#pragma once

#include <optional>
#include <string_view>

#include <QMargins>
#include <QWindow>

// The few requests that Qt does not make for us, sent to the X server over Qt's own connection.
// Every function does nothing (or answers "no") when the program does not run on X11.

bool OnX11();

// True once the connection to the X server has failed (the display is gone).
bool X11ConnectionBroken();

// Whether `xcbEvent` (an xcb_generic_event_t from a native event filter) is a window manager's
// WM_DELETE_WINDOW request for `window`.
bool IsDeleteWindowRequest(const void *xcbEvent, WId window);

// Asks the window manager for the frame it would give `window`, which is made but not yet mapped,
// and waits a bounded time for the answer: left, top, right, bottom. Nothing when the window
// manager does not offer _NET_REQUEST_FRAME_EXTENTS or does not answer in time.
std::optional<QMargins> RequestFrameExtents(WId window);

// Sets the window's title exactly, also to an empty one (_NET_WM_NAME and WM_NAME).
void SetExactTitle(WId window, std::string_view utf8);

// Takes the window's icon away, so that it has none of its own (_NET_WM_ICON).
void RemoveIcon(WId window);
