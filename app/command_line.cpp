#include "app/command_line.h"

#include "core/argument_text.h"
#include "frame/application_title.h"
#include "frame/text_codec.h"
#include "ui/version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Qt's own texts, translated by Qt's catalogue under the parser's context.
QString qtText(const char *text)
{
    return QCoreApplication::translate("QCommandLineParser", text);
}

QByteArray bytesOf(const QString &argument)
{
    const std::string bytes = ArgumentBytes(argument.toStdU16String());
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A file for the window: a name ending in ".vlm", in any case, is a cipher text.
CommandLine::Side sideOfName(const QString &name)
{
    return name.endsWith(QLatin1String(".vlm"), Qt::CaseInsensitive) ? CommandLine::Side::Cipher
                                                                     : CommandLine::Side::Plain;
}

struct Options
{
    QCommandLineOption help {{QStringLiteral("h"), QStringLiteral("help")},
                             qtText("Displays help on commandline options.")};
    QCommandLineOption version {{QStringLiteral("v"), QStringLiteral("version")},
                                qtText("Displays version information.")};
    QCommandLineOption plain {
        QStringLiteral("plain"),
        QStringLiteral("Abre FILE no lado do texto claro, à esquerda, como o botão \"Abrir "
                       "Arquivo\" desse lado: as quebras de linha tornam-se CR LF."),
        QStringLiteral("FILE")};
    QCommandLineOption cipher {
        QStringLiteral("cipher"),
        QStringLiteral("Abre FILE no lado do texto cifrado, à direita, como o botão \"Abrir "
                       "Arquivo\" desse lado: byte a byte."),
        QStringLiteral("FILE")};
    QCommandLineOption encipher {
        QStringLiteral("encipher"),
        QStringLiteral("Sem janela: lê IN como o lado do texto claro o abre, soma a chave KEY (de 2 "
                       "a 255) a cada byte e grava o resultado em OUT, como \"Criptografar\" e "
                       "\"Salvar Arquivo\" do lado cifrado. --encipher=KEY aceita qualquer texto."),
        QStringLiteral("KEY")};
    QCommandLineOption decipher {
        QStringLiteral("decipher"),
        QStringLiteral("Sem janela: lê IN byte a byte, como o lado do texto cifrado o abre, subtrai "
                       "a chave KEY e grava o resultado em OUT, como \"Descriptografar\" e \"Salvar "
                       "Arquivo\" do lado claro."),
        QStringLiteral("KEY")};
};

QString programName(const QStringList &arguments)
{
    return arguments.isEmpty() ? QStringLiteral("velumo") : QFileInfo(arguments.first()).fileName();
}

QString helpText(QCommandLineParser &parser, const QString &program)
{
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("Com a janela: um arquivo a abrir, no lado cifrado se o nome termina em .vlm "
                       "(maiúsculas ou minúsculas), no lado claro nos outros casos."));
    parser.addPositionalArgument(
        QStringLiteral("IN"),
        QStringLiteral("Com --encipher ou --decipher: o arquivo lido; sem ele, ou com -, a entrada "
                       "padrão."));
    parser.addPositionalArgument(
        QStringLiteral("OUT"),
        QStringLiteral("Com --encipher ou --decipher: o arquivo gravado pelo salvamento seguro da "
                       "janela; sem ele, ou com -, a saída padrão."));
    QString text = parser.helpText();
    // Qt writes one usage line; the program has three forms.
    const QString usage = qtText("Usage: %1").arg(program);
    const QString indent(usage.size() - program.size(), QLatin1Char(' '));
    const QString forms = usage + QStringLiteral(" [--plain FILE] [--cipher FILE] [FILE]...\n") + indent
        + program + QStringLiteral(" --encipher KEY [IN [OUT]]\n") + indent + program
        + QStringLiteral(" --decipher KEY [IN [OUT]]\n") + indent + program
        + QStringLiteral(" --help | --version\n");
    text.replace(0, text.indexOf(QLatin1Char('\n')) + 1, forms);
    text += QStringLiteral(
                "\n"
                "Sem a janela não há limite de tamanho: um texto maior do que uma área de texto comporta\n"
                "(2147483647 bytes) é processado inteiro, em partes, com pouca memória.\n"
                "\n"
                "Status de saída: 0 sucesso; 1 chave recusada, falha de arquivo ou nenhum display;\n"
                "2 erro de uso; 130 ou 143 interrompido por SIGINT ou SIGTERM (OUT fica como estava).\n"
                "\n"
                "Exemplo: decifrar cada .vlm de uma pasta com a chave 42:\n"
                "  for f in pasta/*.vlm; do %1 --decipher 42 \"$f\" \"${f%.vlm}.txt\" || break; done\n"
                "\n"
                "Veja velumo(1).\n")
                .arg(program);
    return text;
}

CommandLine usageError(const QString &program, const QString &fault)
{
    CommandLine line;
    line.run = CommandLine::Run::UsageError;
    line.text = program + QStringLiteral(": ") + fault + QStringLiteral(" Veja '") + program
        + QStringLiteral(" --help'.");
    return line;
}

} // namespace

QString VersionText()
{
    return ToQString(ApplicationTitle()) + QStringLiteral(" " VELUMO_VERSION_TEXT "\n");
}

QStringList ArgumentTexts(int argc, const char *const *argv)
{
    QStringList texts;
    for (int i = 0; i < argc; ++i)
        texts << QString::fromStdU16String(ArgumentText(argv[i]));
    return texts;
}

CommandLine ParseCommandLine(const QStringList &arguments)
{
    const QString program = programName(arguments);
    const Options o;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.addOptions({o.help, o.version, o.plain, o.cipher, o.encipher, o.decipher});
    if (!parser.parse(arguments))
        return usageError(program, parser.errorText());

    CommandLine line;
    if (parser.isSet(o.help)) {
        line.run = CommandLine::Run::Help;
        line.text = helpText(parser, program);
        return line;
    }
    if (parser.isSet(o.version)) {
        line.run = CommandLine::Run::Version;
        return line;
    }
    for (const QCommandLineOption *once : {&o.plain, &o.cipher, &o.encipher, &o.decipher}) {
        if (parser.values(*once).size() > 1)
            return usageError(program,
                              QStringLiteral("--%1 dado mais de uma vez.").arg(once->names().constFirst()));
    }
    const QStringList positional = parser.positionalArguments();
    const bool encipher = parser.isSet(o.encipher);
    const bool decipher = parser.isSet(o.decipher);
    if (encipher || decipher) {
        if (encipher && decipher)
            return usageError(program, QStringLiteral("--encipher e --decipher não vão juntos."));
        for (const QCommandLineOption *window : {&o.plain, &o.cipher}) {
            if (parser.isSet(*window))
                return usageError(program,
                                  QStringLiteral("--%1 abre um arquivo na janela; não vai "
                                                 "com --encipher nem --decipher.")
                                      .arg(window->names().constFirst()));
        }
        if (positional.size() > 2)
            return usageError(program, QStringLiteral("Argumento a mais: '%1'.").arg(positional.at(2)));
        line.run = encipher ? CommandLine::Run::Encipher : CommandLine::Run::Decipher;
        line.key = FromQString(parser.value(encipher ? o.encipher : o.decipher));
        const auto stream = [&](int i) {
            return i < positional.size() && positional.at(i) != QLatin1String("-") ? bytesOf(positional.at(i))
                                                                                   : QByteArray();
        };
        line.in = stream(0);
        line.out = stream(1);
        return line;
    }

    QString named[2];
    if (parser.isSet(o.plain))
        named[0] = parser.value(o.plain);
    if (parser.isSet(o.cipher))
        named[1] = parser.value(o.cipher);
    bool given[2] = {parser.isSet(o.plain), parser.isSet(o.cipher)};
    for (const QString &name : positional) {
        const int side = sideOfName(name) == CommandLine::Side::Cipher ? 1 : 0;
        if (given[side])
            return usageError(
                program,
                QStringLiteral("Dois arquivos para o lado do texto %1: '%2' e '%3'.")
                    .arg(side == 1 ? QStringLiteral("cifrado") : QStringLiteral("claro"), named[side], name));
        given[side] = true;
        named[side] = name;
    }
    for (int side = 0; side < 2; ++side) {
        if (given[side])
            line.files.push_back(
                {side == 1 ? CommandLine::Side::Cipher : CommandLine::Side::Plain, bytesOf(named[side])});
    }
    return line;
}
