#pragma once

#include <string>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the program was asked to do on its command line.
struct CommandLine
{
    enum class Run {
        Window, // the main window, opening `files` once it shows
        Help, // `text` to standard output, exit 0
        Version, // VersionText() to standard output, exit 0
        UsageError, // `text` (one line) to standard error, exit 2
        Encipher, // the batch cipher, no window: `key`, `in`, `out`
        Decipher,
    };
    enum class Side { Plain, Cipher };
    struct File
    {
        Side side;
        QByteArray path; // the system's bytes of the name, exactly as given
    };

    Run run = Run::Window;
    std::vector<File> files; // the plain side's first, then the cipher side's
    std::string key; // the key text as Windows-1252 bytes, as the key field holds it
    QByteArray in, out; // empty for standard input and output
    QString text;
};

// Every argument's bytes as text (see core/argument_text.h), the program's name first.
QStringList ArgumentTexts(int argc, const char *const *argv);

// Parses the arguments (as ArgumentTexts gives them). Qt's own texts in it (the usage and option
// headings, the help and version options, its parse errors) are in the language of the translator
// installed, if any; the program's own are the window's Portuguese.
CommandLine ParseCommandLine(const QStringList &arguments);

// The main caption's version text after the program's name: "Velumo 1.0.1 Build in 070805" and a
// line feed. Needs the application object, which the program's name comes from.
QString VersionText();
