#pragma once

// Gives our own widgets the roles a screen reader expects: the main window (a scroll area to Qt)
// is a window, the status indicators are pictures, the About box's panel is a group. Call before
// the widgets are shown; calling again does nothing.
void InstallAccessibleRoles();
