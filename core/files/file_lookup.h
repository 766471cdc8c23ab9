#pragma once

#include <cstdint>
#include <string>

// What is asked of a name before its file is opened. Names are the system's bytes, UTF-8 or not.

// The size the system reports for the file a name leads to, links followed: a guess at the work a
// read of it will be, no more (a file under /proc reports 0, a folder its entries' room). 0 when
// the name leads nowhere.
std::uint64_t ReportedSizeOf(const std::string &name);

// The name as a name from the root: a relative name is taken inside the working folder, without
// its leading "./" parts. An empty name stays empty (it names no file), and so does a relative name
// stay relative when the working folder cannot be told (it was removed).
std::string AbsoluteName(const std::string &name);
