#pragma once

// The whole program from its command line: the window, or the help, the version, a usage error or
// the batch cipher, each without a display. Gives the process's exit code.
int RunProgram(int argc, char **argv);
