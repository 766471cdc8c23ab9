#include "app/startup.h"

#include <csignal>

#include <QApplication>

int main(int argc, char **argv)
{
    // A save past the file size limit (RLIMIT_FSIZE) must fail as a short write, which the save
    // reports and survives, not end the program with both texts.
    std::signal(SIGXFSZ, SIG_IGN);
    // The program reads no command line: Qt gets the program's name alone, so that none of its
    // own options (-qwindowtitle, -qwindowgeometry, -reverse, -style, ...) can change a window.
    int qtArgc = argc > 0 ? 1 : 0;
    char *qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication app(qtArgc, qtArgv);
    return RunVelumo();
}
