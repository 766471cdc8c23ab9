#pragma once

#include <string>
#include <string_view>

// The application title: the executable's file name after its last path separator, cut at its
// first full stop, every character after the first in lower case ("MeuVelumo.exe" gives
// "Meuvelumo"). It captions every message box and error box and names the program to the desktop.
std::string ApplicationTitleFromPath(std::string_view executablePath);

// Formed once at start from the running executable (QCoreApplication::applicationFilePath()).
// ApplicationTitle() forms it itself on first use when InitApplicationTitle() was not called: the
// file name's characters become Windows-1252 bytes, "?" for one the code page cannot hold. Whichever
// forms it first wins; the title never changes afterwards. `executablePath` is Windows-1252 bytes.
void InitApplicationTitle(std::string_view executablePath);
const std::string &ApplicationTitle();
