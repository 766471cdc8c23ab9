#pragma once

#include <optional>

// Whether the process can still open `count` more file descriptors: nothing when it can, else the
// system's error number (EMFILE at the process's limit, ENFILE at the system's). What it opens to
// find out it closes again at once.
std::optional<int> DescriptorShortage(int count);
