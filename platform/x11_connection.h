#pragma once

#include <optional>
#include <string_view>

#include <QMargins>
#include <QPoint>
#include <QSize>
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
// and waits a bounded time for the answer: left, top, right, bottom. When it comes, the window
// manager has also carried out every move and resize of the window asked for before the call.
// Nothing when the window manager does not offer _NET_REQUEST_FRAME_EXTENTS or does not answer in
// time.
std::optional<QMargins> RequestFrameExtents(WId window);

// The states a window manager has put a window into that concern its size (_NET_WM_STATE).
struct SizeStates
{
    bool maximisedVertically = false;
    bool maximisedHorizontally = false;
    bool fullScreen = false;

    bool any() const { return maximisedVertically || maximisedHorizontally || fullScreen; }
};

// Whether `xcbEvent` is a change of `window`'s _NET_WM_STATE, which a window manager makes when it
// puts the window into a state or takes it out.
bool IsStateChange(const void *xcbEvent, WId window);

// The window's size states as the window manager last set them; none off X11.
SizeStates ReadSizeStates(WId window);

// Asks the window manager to take the window out of `states` (a _NET_WM_STATE removal, as a
// normal application sends it).
void RequestSizeStatesRemoved(WId window, SizeStates states);

// The made window's size in the X server's own pixels, which Qt rounds from the logical size its
// own way; nothing off X11.
std::optional<QSize> DeviceSize(WId window);

// Moves the made window's client area to `devicePosition`, in the X server's own pixels. Qt takes
// positions in logical pixels, which at a fractional or double scale reach only some device pixels.
void MoveClientTo(WId window, QPoint devicePosition);

// Sets the window's title exactly, also to an empty one (_NET_WM_NAME and WM_NAME).
void SetExactTitle(WId window, std::string_view utf8);

// Takes the window's icon away, so that it has none of its own (_NET_WM_ICON).
void RemoveIcon(WId window);

// The window manager's frame around `window`: the root's child that holds it; 0 off X11 and for a
// window that no window manager framed.
WId FrameOf(WId window);

// Waits until `frame` (from FrameOf) is off the screen: the window manager takes it away once the
// window in it is unmapped. The wait is bounded, as for the frame extents; it ends at once for no
// frame and off X11.
void WaitUntilFrameGone(WId frame);

// Sends the requests the program has made and waits until the X server has carried them out (its
// drawing included); does nothing off X11.
void SyncWithX11();
