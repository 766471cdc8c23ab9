#pragma once

#include <string>
#include <string_view>

// The application title: the executable's file name after its last path separator, cut at its
// first full stop, every character after the first in lower case ("MeuVelumo.exe" gives
// "Meuvelumo"). It captions every message box and error box and names the program to the desktop.
std::string ApplicationTitleFromPath(std::string_view executablePath);

// Formed on first use from the running executable (QCoreApplication::applicationFilePath()): the
// file name's characters become Windows-1252 bytes, "?" for one the code page cannot hold. The
// title never changes afterwards.
const std::string &ApplicationTitle();
