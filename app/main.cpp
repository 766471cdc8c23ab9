#include "app/startup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // The program takes no arguments of its own; QApplication consumes the toolkit's.
    QApplication app(argc, argv);
    return RunVelumo();
}
