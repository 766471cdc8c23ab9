#include "app/command_line.h"
#include "tests/support/row_name.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

using Run = CommandLine::Run;
using Side = CommandLine::Side;

struct FileRow
{
    Side side;
    std::string path;
    bool operator==(const FileRow &) const = default;
};

struct ParseRow
{
    const char *name;
    std::vector<std::string> arguments; // after the program's name, as bytes
    Run run;
    std::vector<FileRow> files = {};
    std::string key = {};
    std::string in = {};
    std::string out = {};
    std::string error = {}; // the usage error's line, for Run::UsageError
};

const ParseRow kRows[] = {
    // The window's forms.
    {"NoArguments", {}, Run::Window},
    {"BareTextFileGoesToThePlainSide", {"notes.txt"}, Run::Window, {{Side::Plain, "notes.txt"}}},
    {"BareVlmFileGoesToTheCipherSide", {"notes.vlm"}, Run::Window, {{Side::Cipher, "notes.vlm"}}},
    {"VlmInAnyCase", {"NOTES.VlM"}, Run::Window, {{Side::Cipher, "NOTES.VlM"}}},
    {"NameWithoutExtensionIsPlain", {"vlm"}, Run::Window, {{Side::Plain, "vlm"}}},
    {"OneForEachSidePlainFirst",
     {"b.vlm", "a.txt"},
     Run::Window,
     {{Side::Plain, "a.txt"}, {Side::Cipher, "b.vlm"}}},
    {"PlainOptionTakesAVlmName", {"--plain", "x.vlm"}, Run::Window, {{Side::Plain, "x.vlm"}}},
    {"CipherOptionTakesAnyName", {"--cipher=x.txt"}, Run::Window, {{Side::Cipher, "x.txt"}}},
    {"OptionsAndABareFile",
     {"--plain", "a.vlm", "b.vlm"},
     Run::Window,
     {{Side::Plain, "a.vlm"}, {Side::Cipher, "b.vlm"}}},
    {"DoubleDashEndsTheOptions", {"--", "--help"}, Run::Window, {{Side::Plain, "--help"}}},
    {"NameThatIsNoUtf8KeepsItsBytes", {"caf\xE9.vlm"}, Run::Window, {{Side::Cipher, "caf\xE9.vlm"}}},
    {"RelativeNameAsGiven", {"../x/a.txt"}, Run::Window, {{Side::Plain, "../x/a.txt"}}},
    // Help and version, whatever else is there.
    {"Help", {"--help"}, Run::Help},
    {"ShortHelp", {"-h"}, Run::Help},
    {"HelpBeatsFiles", {"a.txt", "--help"}, Run::Help},
    {"Version", {"--version"}, Run::Version},
    {"ShortVersion", {"-v"}, Run::Version},
    // The batch cipher's forms.
    {"EncipherStdinToStdout", {"--encipher", "2"}, Run::Encipher, {}, "2"},
    {"DecipherFileToStdout", {"--decipher", "255", "in.vlm"}, Run::Decipher, {}, "255", "in.vlm"},
    {"EncipherFileToFile",
     {"--encipher", "$FF", "a.txt", "a.vlm"},
     Run::Encipher,
     {},
     "$FF",
     "a.txt",
     "a.vlm"},
    {"DashIsStdinAndStdout", {"--encipher", "7", "-", "-"}, Run::Encipher, {}, "7"},
    {"DashInAndAFileOut", {"--decipher", "7", "-", "out.txt"}, Run::Decipher, {}, "7", "", "out.txt"},
    {"EqualsFormTakesAnEmptyKey", {"--encipher="}, Run::Encipher, {}, ""},
    {"EqualsFormTakesANegativeKey", {"--decipher=-5"}, Run::Decipher, {}, "-5"},
    {"SpaceFormTakesADashKey", {"--encipher", "-x", "in"}, Run::Encipher, {}, "-x", "in"},
    {"KeyKeepsItsSpaces", {"--encipher", " 12 "}, Run::Encipher, {}, " 12 "},
    {"KeyAsTheKeyFieldHoldsIt", {"--encipher=\xC3\xA9"}, Run::Encipher, {}, "\xE9"},
    {"KeyOutsideWindows1252BecomesQuestionMark", {"--encipher=\xE2\x88\x9E"}, Run::Encipher, {}, "?"},
    {"OptionAfterTheFiles", {"in", "out", "--decipher", "3"}, Run::Decipher, {}, "3", "in", "out"},
    {"BatchNameThatIsNoUtf8", {"--decipher", "3", "\xFF.vlm"}, Run::Decipher, {}, "3", "\xFF.vlm"},
    // Usage errors.
    {"UnknownOption",
     {"--bogus"},
     Run::UsageError,
     {},
     {},
     {},
     {},
     "velumo: Unknown option 'bogus'. Veja 'velumo --help'."},
    {"QtsOwnOptionIsUnknown",
     {"-style", "fusion"},
     Run::UsageError,
     {},
     {},
     {},
     {},
     "velumo: Unknown options: s, t, y, l, e. Veja 'velumo --help'."},
    {"MissingValue",
     {"--plain"},
     Run::UsageError,
     {},
     {},
     {},
     {},
     "velumo: Missing value after '--plain'. Veja 'velumo --help'."},
    {"MissingKey",
     {"--encipher"},
     Run::UsageError,
     {},
     {},
     {},
     {},
     "velumo: Missing value after '--encipher'. Veja 'velumo --help'."},
    {"TwoPlainFiles",
     {"a.txt", "b.txt"},
     Run::UsageError,
     {},
     {},
     {},
     {},
     "velumo: Dois arquivos para o lado do texto claro: 'a.txt' e 'b.txt'. Veja 'velumo --help'."},
    {"TwoCipherFiles",
     {"--cipher", "a.txt", "b.vlm"},
     Run::UsageError,
     {},
     {},
     {},
     {},
     "velumo: Dois arquivos para o lado do texto cifrado: 'a.txt' e 'b.vlm'. Veja 'velumo --help'."},
    {"PlainOptionTwice",
     {"--plain", "a", "--plain", "b"},
     Run::UsageError,
     {},
     {},
     {},
     {},
     "velumo: --plain dado mais de uma vez. Veja 'velumo --help'."},
    {"KeyTwice",
     {"--encipher", "2", "--encipher", "3"},
     Run::UsageError,
     {},
     {},
     {},
     {},
     "velumo: --encipher dado mais de uma vez. Veja 'velumo --help'."},
    {"BothDirections",
     {"--encipher", "2", "--decipher", "2"},
     Run::UsageError,
     {},
     {},
     {},
     {},
     "velumo: --encipher e --decipher não vão juntos. Veja 'velumo --help'."},
    {"WindowFileInTheBatch",
     {"--decipher", "2", "--cipher", "a.vlm"},
     Run::UsageError,
     {},
     {},
     {},
     {},
     "velumo: --cipher abre um arquivo na janela; não vai com --encipher nem --decipher. Veja 'velumo "
     "--help'."},
    {"ThirdBatchArgument",
     {"--decipher", "2", "in", "out", "more"},
     Run::UsageError,
     {},
     {},
     {},
     {},
     "velumo: Argumento a mais: 'more'. Veja 'velumo --help'."},
};

class ParseCommandLineTest : public testing::TestWithParam<ParseRow>
{
};

std::string bytes(const QByteArray &array)
{
    return array.toStdString();
}

TEST_P(ParseCommandLineTest, GivesWhatToRun)
{
    const ParseRow &row = GetParam();
    std::vector<const char *> argv {"/usr/bin/velumo"};
    for (const std::string &argument : row.arguments)
        argv.push_back(argument.c_str());
    const CommandLine line = ParseCommandLine(ArgumentTexts(static_cast<int>(argv.size()), argv.data()));
    ASSERT_EQ(line.run, row.run) << line.text.toStdString();
    std::vector<FileRow> files;
    for (const CommandLine::File &file : line.files)
        files.push_back({file.side, bytes(file.path)});
    EXPECT_EQ(files, row.files);
    EXPECT_EQ(line.key, row.key);
    EXPECT_EQ(bytes(line.in), row.in);
    EXPECT_EQ(bytes(line.out), row.out);
    if (row.run == Run::UsageError) {
        EXPECT_EQ(line.text.toStdString(), row.error);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ParseCommandLineTest, testing::ValuesIn(kRows), RowName());

// The help shows every form and every option, so a user needs nothing else to start.
TEST(ParseCommandLineHelp, NamesEveryFormAndOption)
{
    const char *argv[] = {"velumo", "--help"};
    const QString help = ParseCommandLine(ArgumentTexts(2, argv)).text;
    for (const char *part : {"velumo [--plain FILE] [--cipher FILE] [FILE]...",
                             "velumo --encipher KEY [IN [OUT]]", "velumo --decipher KEY [IN [OUT]]",
                             "--plain <FILE>", "--cipher <FILE>", "--encipher <KEY>", "--decipher <KEY>",
                             "-h, --help", "-v, --version", "2147483647", "Status de saída", "--decipher 42"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(part))) << part;
    EXPECT_FALSE(help.contains(QStringLiteral("--help-all"))) << "Qt reads none of its own options here";
}

} // namespace
