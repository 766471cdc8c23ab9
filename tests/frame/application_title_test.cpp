/*
 * Checks how the program's title is formed from its executable's path. One table feeds paths
 * straight to the conversion and compares bytes. A single test asks for the title of the running
 * test binary, and a second table starts renamed copies of a probe program and reads what each
 * writes to standard output.
 */
#include "frame/application_title.h"

#include <ostream>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct TitleRow
{
    const char *name;
    std::string path; // Windows-1252 bytes
    std::string title;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the row type's namespace.
void PrintTo(const TitleRow &row, std::ostream *out)
{
    *out << row.name;
}

class TitleFromPath : public testing::TestWithParam<TitleRow>
{
};

TEST_P(TitleFromPath, KeepsTheFileNameUpToItsFirstFullStopInLowerCaseAfterTheFirstLetter)
{
    EXPECT_EQ(ApplicationTitleFromPath(GetParam().path), GetParam().title);
}

// Only a slash ends a folder: "C:\Apps\VELUMO.EXE" counts whole as the name, keeps its C and is
// cut at the full stop. In a new row, a hex escape swallows any digit or letter A to F right after
// it.
const TitleRow kTitleRows[] = {
    {"AllCapitals", "VELUMO.EXE", "Velumo"},
    {"Capitalised", "Velumo.exe", "Velumo"},
    {"AllSmall", "velumo.exe", "velumo"},
    {"CapitalInside", "MeuVelumo.exe", "Meuvelumo"},
    {"SeveralFullStops", "Velumo.bak.exe", "Velumo"},
    {"LinuxPath", "/usr/bin/velumo", "velumo"},
    {"NoFullStop", "/opt/VELUMO", "Velumo"},
    {"FullStopInAFolderOnly", "/opt/Velumo.d/VELUMO", "Velumo"},
    {"BackslashIsNoSeparator", "C:\\Apps\\VELUMO.EXE", "C:\\apps\\velumo"},
    {"DigitsAndMarksStay", "/x/V2_X-Y", "V2_x-y"},
    {"NameStartingWithAFullStop", "/home/u/.velumo", ""},
    {"PathEndingInASeparator", "/usr/bin/", ""},
    {"Empty", "", ""},
    // Windows-1252 capitals: A grave .. Thorn become small, the multiplication sign 0xD7 stays.
    {"AccentedCapitals", "\xC1GUA\xC0\xC9\xDE\xD7\xD8.exe", "\xC1gua\xE0\xE9\xFE\xD7\xF8"},
    {"CapitalsBelow0xA0", "X\x8A\x8C\x8E\x9F", "X\x9A\x9C\x9E\xFF"},
    {"SmallLettersAndSharpSStay", "X\xDF\xE0\xFF\x9A", "X\xDF\xE0\xFF\x9A"},
    {"FirstLetterKeptEvenWhenAccented", "\xC9LAN", "\xC9lan"},
};
// Row names become test names: unique, with letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Names, TitleFromPath, testing::ValuesIn(kTitleRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ApplicationTitle, IsFormedFromTheRunningExecutable)
{
    // Tied to the test binary's own file name; renaming the binary breaks this.
    EXPECT_EQ(ApplicationTitle(), "frame_tests");
}

struct RenamedRow
{
    const char *name;
    QString fileName; // as the desktop shows it
    std::string title; // Windows-1252 bytes
};

void PrintTo(const RenamedRow &row, std::ostream *out)
{
    *out << row.name;
}

class RenamedExecutable : public testing::TestWithParam<RenamedRow>
{
};

// The whole road from the file on disk to the title: a copy of a small program under another name.
TEST_P(RenamedExecutable, GivesTheTitleOfItsNewName)
{
    // Declared before the process, so the folder is removed only after the process object is gone.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString copy = QDir(folder.path()).filePath(GetParam().fileName);
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELUMO_TITLE_PROBE), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess probe;
    probe.start(copy, {});
    ASSERT_TRUE(probe.waitForFinished(30000)) << probe.errorString().toStdString();
    EXPECT_EQ(probe.exitCode(), 0);
    // Compared byte for byte, so even a trailing newline from the probe would fail.
    EXPECT_EQ(probe.readAllStandardOutput().toStdString(), GetParam().title);
}

// Ó is 0xD3 in Windows-1252 and becomes 0xF3; Я has no byte there, so a question mark stands as
// the first letter.
const RenamedRow kRenamedRows[] = {
    {"AllCapitals", QStringLiteral("VELUMO.EXE"), "Velumo"},
    {"CapitalInside", QStringLiteral("MeuVelumo.exe"), "Meuvelumo"},
    {"SeveralFullStops", QStringLiteral("Velumo.bak.exe"), "Velumo"},
    {"AsInstalled", QStringLiteral("velumo"), "velumo"},
    {"AccentedCapital", QString::fromUtf8("MEUVELUMÓ"), "Meuvelum\xF3"},
    {"CharacterOutsideWindows1252", QString::fromUtf8("ЯVELUMO"), "?velumo"},
};
INSTANTIATE_TEST_SUITE_P(Names, RenamedExecutable, testing::ValuesIn(kRenamedRows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
