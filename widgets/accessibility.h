#pragma once

// Gives our own widgets the roles a screen reader expects: the top-level scroll area (the main
// window) is a window, with its hidden scroll bars out of the tree; the status indicators are
// pictures, the About box's panel is a group. Call before the widgets are shown; calling again
// does nothing.
void InstallAccessibleRoles();
