#include "app/program.h"

#include "app/batch_cipher.h"
#include "app/command_line.h"
#include "app/console.h"
#include "app/open_display.h"
#include "app/startup.h"
#include "frame/qt_translations.h"

#include <clocale>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>

int RunProgram(int argc, char **argv)
{
    const char *program = argc > 0 ? argv[0] : "velumo";
    const QStringList arguments = ArgumentTexts(argc, argv);
    CommandLine line = ParseCommandLine(arguments);
    if (line.run == CommandLine::Run::Window) {
        const auto application = OpenDisplay(program);
        return RunVelumo({}, line.files);
    }
    if (line.run == CommandLine::Run::Encipher || line.run == CommandLine::Run::Decipher) {
        std::setlocale(LC_ALL, "");
        return RunBatchCipher(line);
    }
    // Qt's usage texts in the desktop's language: parsed again under its translations.
    int coreArgc = 1;
    char *coreArgv[] = {const_cast<char *>(program), nullptr};
    QCoreApplication application(coreArgc, coreArgv);
    const QtTranslations qtTranslations;
    line = ParseCommandLine(arguments);
    switch (line.run) {
    case CommandLine::Run::Help:
        return PrintText(STDOUT_FILENO, line.text) ? 0 : 1;
    case CommandLine::Run::Version:
        return PrintText(STDOUT_FILENO, VersionText()) ? 0 : 1;
    default:
        PrintText(STDERR_FILENO, line.text + QLatin1Char('\n'));
        return 2;
    }
}
