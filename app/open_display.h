#pragma once

#include <memory>

class QApplication;

// Makes the QApplication, which connects to the display, from the program's name alone (Qt reads
// none of the program's arguments, so that none of its own options can change a window). Where no
// display can be opened (no X display, no Wayland compositor), Qt's platform plugins would print
// their warnings and abort; instead one line on standard error says so, after `program` (the name
// the user ran), and the process ends with exit code 1 and no core file. Qt's messages while the
// connection is made are held back and passed on once it stands.
std::unique_ptr<QApplication> OpenDisplay(const char *program);
