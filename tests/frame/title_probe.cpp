// Writes ApplicationTitle() as raw bytes to standard output.
#include "frame/application_title.h"

#include <cstdio>

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string &title = ApplicationTitle();
    std::fwrite(title.data(), 1, title.size(), stdout);
    return 0;
}
