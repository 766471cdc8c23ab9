#include "app/program.h"

#include <csignal>

int main(int argc, char **argv)
{
    // A save past the file size limit (RLIMIT_FSIZE) must fail as a short write, which the save
    // reports and survives, not end the program with both texts.
    std::signal(SIGXFSZ, SIG_IGN);
    return RunProgram(argc, argv);
}
