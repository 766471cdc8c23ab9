#pragma once

// What the program can tell of its connection to a Wayland compositor. Qt keeps the connection to
// itself; these look at the process's own socket to the compositor. Every function answers "no"
// when the program does not run on Wayland.

bool OnWayland();

// True once the compositor has closed its end of the connection (it died, or it dropped this
// client after a protocol error).
bool WaylandConnectionBroken();
