#pragma once

#include "app/command_line.h"

// The batch cipher, with no window and no display: the key checked as the key field's is, IN read
// as that side's open reads a file, the shift, and OUT written as the other side's save writes it
// (standard output as it comes). Messages go to standard error. Gives the exit code: 0, or 1 for a
// refused key or a file failure.
int RunBatchCipher(const CommandLine &line);
