#include "app/startup.h"

#include <csignal>

#include <QApplication>

int main(int argc, char **argv)
{
    // A save past the file size limit (RLIMIT_FSIZE) must fail as a short write, which the save
    // reports and survives, not end the program with both texts.
    std::signal(SIGXFSZ, SIG_IGN);
    // The program takes no arguments of its own; QApplication consumes the toolkit's.
    QApplication app(argc, argv);
    return RunVelumo();
}
