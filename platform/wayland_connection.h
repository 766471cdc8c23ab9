#pragma once

#include <optional>

// What the program can tell of its connection to a Wayland compositor. Qt keeps the connection to
// itself; these look at the process's own socket to the compositor. Every function answers "no"
// when the program does not run on Wayland.

bool OnWayland();

// True once the compositor has closed its end of the connection (it died, or it dropped this
// client after a protocol error).
bool WaylandConnectionBroken();

// Whether the Wayland compositor behind `display` (a socket name as WAYLAND_DISPLAY takes it; the
// session's own when null) offers to draw the frames and title bars of its clients' windows itself
// (the xdg-decoration manager). Asked over a short connection of its own, so that Qt's is left
// alone. Nothing when no compositor answers there.
std::optional<bool> CompositorOffersDecorations(const char *display = nullptr);

// Whether the windows of this program get their title bars from the compositor: true off Wayland,
// and where the compositor cannot be asked (Qt's own title bar is the one shown then). Asked of the
// compositor at the first call only.
bool CompositorDrawsTitleBars();
