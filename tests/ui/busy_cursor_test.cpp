// The wait cursor during long work of the main window's actions: up from the start of the work
// to its end, down again before a box shows, and never up for small texts.
#include "tests/support/file_action_fixture.h"
#include "tests/support/row_name.h"
#include "ui/busy_cursor.h"
#include "ui/uvelumo.h"
#include "widgets/key_field.h"
#include "widgets/text_area/text_area.h"

#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

// The shape of the program-wide cursor, or nothing when none is set.
std::optional<Qt::CursorShape> overrideShape()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? std::optional(cursor->shape()) : std::nullopt;
}

// CR LF lines, so that neither side's load changes the text and its size is the file's.
std::string linesOf(std::size_t bytes)
{
    std::string text(bytes, 'v');
    for (std::size_t end = 64; end <= bytes; end += 64) {
        text[end - 2] = '\r';
        text[end - 1] = '\n';
    }
    return text;
}

enum class Work { OpenButton, Drop, SaveButton, Encipher, Decipher };
enum class File {
    Regular, // a file of `bytes` bytes, or one to be made
    TooLarge, // a sparse file past what a text area holds: refused before it is read
    InMissingFolder,
};
enum class Box { None, Notice, Failure };

struct BusyRow
{
    const char *name;
    Work work;
    std::size_t bytes; // of the file for an open, of the area for a save or a cipher
    File file;
    const char *key; // for a cipher
    bool waits;
    Box box;
};

constexpr std::size_t kLarge = BusyCursor::kFromBytes;
constexpr std::size_t kSmall = BusyCursor::kFromBytes - 1;

const BusyRow kBusyRows[] = {
    {"OpenLargeFile", Work::OpenButton, kLarge, File::Regular, "", true, Box::None},
    {"OpenSmallFile", Work::OpenButton, kSmall, File::Regular, "", false, Box::None},
    {"OpenRefusedFile", Work::OpenButton, 0, File::TooLarge, "", true, Box::Failure},
    {"OpenMissingFile", Work::OpenButton, 0, File::InMissingFolder, "", false, Box::Failure},
    {"DropLargeFile", Work::Drop, kLarge, File::Regular, "", true, Box::None},
    {"DropRefusedFile", Work::Drop, 0, File::TooLarge, "", true, Box::Failure},
    {"SaveLargeText", Work::SaveButton, kLarge, File::Regular, "", true, Box::None},
    {"SaveSmallText", Work::SaveButton, kSmall, File::Regular, "", false, Box::None},
    {"SaveLargeTextFails", Work::SaveButton, kLarge, File::InMissingFolder, "", true, Box::Failure},
    {"EncipherLargeText", Work::Encipher, kLarge, File::Regular, "7", true, Box::None},
    {"DecipherLargeText", Work::Decipher, kLarge, File::Regular, "7", true, Box::None},
    {"EncipherSmallText", Work::Encipher, kSmall, File::Regular, "7", false, Box::None},
    {"EncipherLargeTextRefusedKey", Work::Encipher, kLarge, File::Regular, "1", false, Box::Notice},
};

class BusyCursorDuringWork : public FileActionTest, public testing::WithParamInterface<BusyRow>
{
protected:
    // Where the work's file is, made as the row has it.
    QString prepareFile(const BusyRow &row)
    {
        QString name = path(QStringLiteral("work.txt"));
        switch (row.file) {
        case File::Regular:
            if (row.work == Work::OpenButton || row.work == Work::Drop)
                writeFile(name, linesOf(row.bytes));
            return name;
        case File::TooLarge: {
            const QByteArray encoded = QFile::encodeName(name);
            const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            EXPECT_GE(fd, 0);
            EXPECT_EQ(::ftruncate(fd, off_t(1) << 31), 0); // sparse: no disk space is used
            ::close(fd);
            return name;
        }
        case File::InMissingFolder:
            return path(QStringLiteral("no-folder/work.txt"));
        }
        return name;
    }

    static void writeFile(const QString &name, const std::string &bytes)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
                  static_cast<qint64>(bytes.size()));
    }
};

TEST_P(BusyCursorDuringWork, WaitCursorFromStartToEndAndNormalForTheBox)
{
    const BusyRow &row = GetParam();
    const QString file = prepareFile(row);
    TextArea *plain = area("MemDescriptografar");
    TextArea *cipher = area("MemCriptografar");
    if (row.work == Work::SaveButton || row.work == Work::Encipher)
        plain->setText(linesOf(row.bytes));
    if (row.work == Work::Decipher)
        cipher->setText(linesOf(row.bytes));
    control<KeyField>("edtChave")->setText(QString::fromLatin1(row.key));

    std::vector<std::uint64_t> raisedFor;
    const BusyCursor::ScopedWatch watch([&](std::uint64_t bytes) { raisedFor.push_back(bytes); });
    // A text area's content changes in the middle of every open and cipher action; a save has
    // only the watch.
    // Shared with the connections, which last as long as the window, past the test's body.
    const auto duringWork = std::make_shared<std::vector<std::optional<Qt::CursorShape>>>();
    for (TextArea *each : {plain, cipher})
        QObject::connect(each, &TextArea::textChanged, window.get(),
                         [duringWork] { duringWork->push_back(overrideShape()); });
    std::vector<std::optional<Qt::CursorShape>> atBox;
    const auto recordBox = [&](const std::string &, const std::string &) {
        atBox.push_back(overrideShape());
    };
    const ScopedMessageBoxHooks boxes({recordBox, recordBox});
    // The user picks the file with the normal cursor: the work starts after the dialog.
    std::vector<std::optional<Qt::CursorShape>> atDialog;
    const FileDialog::ScopedTestAnswer answer([&](const FileDialog &) {
        atDialog.push_back(overrideShape());
        return std::optional(file);
    });

    switch (row.work) {
    case Work::OpenButton:
        press("btnLoadFileD");
        break;
    case Work::Drop:
        // As a drop onto the cipher area delivers it: queued, run from the event loop.
        emit cipher->fileDropped(QFile::encodeName(file));
        QCoreApplication::processEvents();
        break;
    case Work::SaveButton:
        press("btnSaveFileD");
        break;
    case Work::Encipher:
        press("btnCriptografar");
        break;
    case Work::Decipher:
        press("btnDescriptografar");
        break;
    }

    if (row.waits) {
        ASSERT_EQ(raisedFor.size(), 1u) << "the wait cursor did not go up once";
        EXPECT_GE(raisedFor.front(), BusyCursor::kFromBytes);
    } else {
        EXPECT_TRUE(raisedFor.empty()) << "the wait cursor went up for " << raisedFor.front() << " bytes";
    }
    const std::optional<Qt::CursorShape> expectedInWork =
        row.waits ? std::optional(Qt::WaitCursor) : std::nullopt;
    for (const auto &shape : *duringWork)
        EXPECT_EQ(shape, expectedInWork) << "in the middle of the work";
    if (row.box == Box::None) {
        EXPECT_TRUE(atBox.empty());
        if (row.work == Work::SaveButton)
            EXPECT_EQ(QFileInfo(file).size(), static_cast<qint64>(row.bytes)) << "nothing was saved";
        else
            EXPECT_FALSE(duringWork->empty()) << "the work changed no text";
    } else {
        ASSERT_EQ(atBox.size(), 1u);
        EXPECT_EQ(atBox.front(), std::nullopt) << "the box showed with the wait cursor";
    }
    for (const auto &shape : atDialog)
        EXPECT_EQ(shape, std::nullopt) << "the file dialog showed with the wait cursor";
    EXPECT_EQ(overrideShape(), std::nullopt) << "the cursor was left changed";
}

INSTANTIATE_TEST_SUITE_P(Table, BusyCursorDuringWork, testing::ValuesIn(kBusyRows), RowName());

} // namespace
