// A file named to the window (as the command line names one) opens through its side's open road,
// as if that side's dialog had been confirmed on the name.
#include "tests/support/file_action_fixture.h"
#include "tests/support/row_name.h"
#include "ui/uvelumo.h"

#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

using Side = TfrmVelumo::Side;

struct NamedFileRow
{
    const char *name;
    Side side;
    QByteArray given; // the name handed to the window, relative ones taken inside the test's folder
    QByteArray proposed; // the name the side's dialog proposes next, inside the test's folder
    const char *area; // the side's text afterwards; the file holds "a\nb"
    bool loaded;
    const char *failure; // the error box's text after the folder's name, or none
    bool shown; // the side's indicator afterwards
};

const NamedFileRow kNamedFileRows[] = {
    {"PlainRelativeNameNormalised", TfrmVelumo::kPlainSide, "in.txt", "/in.txt", "a\r\nb", true, nullptr,
     true},
    {"CipherRelativeNameKeepsBytes", TfrmVelumo::kCipherSide, "in.txt", "/in.txt", "a\nb", true, nullptr,
     true},
    {"LeadingDotPartsLeftOut", TfrmVelumo::kPlainSide, ".//./in.txt", "/in.txt", "a\r\nb", true, nullptr,
     true},
    {"AbsoluteNameNotUtf8", TfrmVelumo::kCipherSide, "<folder>/\xE9.vlm", "/\xE9.vlm", "a\nb", true, nullptr,
     true},
    {"MissingFileFailsAndIsStillProposed", TfrmVelumo::kPlainSide, "missing.txt", "/missing.txt", "kept",
     false, "/missing.txt\". No such file or directory.", false},
    {"EmptyNameLoadsNothingAndShows", TfrmVelumo::kCipherSide, "", "", "kept", false, nullptr, true},
};

class OpenNamedFile : public FileActionTest, public testing::WithParamInterface<NamedFileRow>
{
protected:
    void SetUp() override
    {
        FileActionTest::SetUp();
        m_before = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    void TearDown() override
    {
        QDir::setCurrent(m_before);
        FileActionTest::TearDown();
    }

private:
    QString m_before;
};

TEST_P(OpenNamedFile, TakesTheSidesOpenRoadAfterItsDialog)
{
    const NamedFileRow &row = GetParam();
    const Side &other = TfrmVelumo::otherSide(row.side);
    const QByteArray folder = QFile::encodeName(dir.path());
    for (const char *name : {"in.txt", "\xE9.vlm"}) {
        const QByteArray native = folder + "/" + name;
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << native.constData();
        ASSERT_EQ(::write(fd, "a\nb", 3), 3);
        ::close(fd);
    }
    area(row.side.area)->setText("kept");
    area(other.area)->setText("other");
    QByteArray given = row.given;
    given.replace("<folder>", folder);

    EXPECT_EQ(window->openNamedFile(row.side, given), row.loaded);

    EXPECT_EQ(area(row.side.area)->text(), row.area);
    EXPECT_EQ(shown(row.side.indicator), row.shown);
    if (row.failure)
        EXPECT_EQ(failures,
                  std::vector<std::string> {"Cannot open file \"" + folder.toStdString() + row.failure});
    else
        EXPECT_TRUE(failures.empty()) << failures.front();
    // The other side is left alone, its dialogs included.
    EXPECT_EQ(area(other.area)->text(), "other");
    EXPECT_FALSE(shown(other.indicator));
    EXPECT_TRUE(window->openDialogOf(other).FileName.isEmpty());
    // The side's open dialog proposes the name at its next run; its save dialog keeps its own.
    const QString saveProposed = window->saveDialogOf(row.side).FileName;
    pressChoosing(row.side.openButton, std::nullopt);
    ASSERT_EQ(runs().size(), 1U);
    EXPECT_EQ(runs().back().dialog, &window->openDialogOf(row.side));
    EXPECT_EQ(runs().back().proposed,
              row.proposed.isEmpty() ? QString() : QFile::decodeName(folder + row.proposed));
    EXPECT_EQ(window->saveDialogOf(row.side).FileName, saveProposed);
}

INSTANTIATE_TEST_SUITE_P(Table, OpenNamedFile, testing::ValuesIn(kNamedFileRows), RowName());

} // namespace
