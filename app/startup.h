#pragma once

#include "app/command_line.h"

#include <functional>
#include <vector>

class TfrmSobre;
class TfrmVelumo;

// Start-up, the event loop and shut-down, with the QApplication already made: the title is formed,
// the main window and then the About box are created, the main window is shown, and the loop runs
// until the program takes the quit road (frame/quit.h). The windows are destroyed in reverse order
// of creation, the About box first. Returns the process exit code, 0.
// `started` runs once both windows exist and the main window is shown (tests drive the program
// from there). Then each of `files` opens on its side, as that side's "Abrir Arquivo" opens a
// chosen file.
int RunVelumo(const std::function<void(TfrmVelumo &, TfrmSobre &)> &started = {},
              const std::vector<CommandLine::File> &files = {});
