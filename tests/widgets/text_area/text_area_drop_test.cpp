// The drop part alone, against a fake area: what a drag is offered, what a drop inserts, and the
// one local file it hands back.
#include "tests/support/row_name.h"
#include "tests/widgets/text_area/fake_editor.h"
#include "widgets/text_area/text_area_drop.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

QMimeData *textData(const QString &text)
{
    auto *mime = new QMimeData;
    mime->setText(text);
    return mime;
}

QMimeData *urlData(const QList<QUrl> &urls)
{
    auto *mime = new QMimeData;
    mime->setUrls(urls);
    mime->setText(QStringLiteral("the names as text, which the file wins over"));
    return mime;
}

// A drag over an area holding "ab" with a capacity of kCapacity bytes, dropped between a and b.
constexpr TextModel::Pos kCapacity = 16;

struct DropRow
{
    const char *name;
    std::function<QMimeData *()> data;
    Qt::DropActions actions;
    bool readOnly;
    bool offered; // the drag over the area is accepted, as a copy
    bool taken; // the drop is accepted, as a copy
    std::optional<QByteArray> file; // the local file handed back
    std::string expected; // the area's text afterwards
};

const DropRow kDrops[] = {
    {"TextIsInsertedWhereDropped", [] { return textData("xy"); }, Qt::CopyAction | Qt::MoveAction, false,
     true, true, std::nullopt, "axyb"},
    {"TextFromElsewhereGetsCrLfBreaks", [] { return textData("x\ny"); }, Qt::CopyAction, false, true, true,
     std::nullopt, "ax\r\nyb"},
    {"ExactBytesAreInsertedAsTheyAre",
     [] {
         auto *mime = new QMimeData;
         mime->setData(QString::fromLatin1(kTextAreaBytesMimeType), QByteArray("\0\n\r", 3));
         return mime;
     },
     Qt::CopyAction, false, true, true, std::nullopt, std::string("a\0\n\rb", 5)},
    {"OneLocalFileIsHandedBack", [] { return urlData({QUrl::fromLocalFile("/tmp/a b.txt")}); },
     Qt::CopyAction, false, true, true, QByteArray("/tmp/a b.txt"), "ab"},
    {"AFileNameThatIsNoUtf8KeepsItsBytes", [] { return urlData({QUrl("file:///tmp/caf%E9")}); },
     Qt::CopyAction, false, true, true, QByteArray("/tmp/caf\xE9"), "ab"},
    {"AFileOnAnotherHostIsNamedWithTheHost", [] { return urlData({QUrl("file://server/share/x")}); },
     Qt::CopyAction, false, true, true, QByteArray("//server/share/x"), "ab"},
    {"SeveralFilesAreRefused",
     [] {
         return urlData({QUrl::fromLocalFile("/tmp/a"), QUrl::fromLocalFile("/tmp/b")});
     },
     Qt::CopyAction, false, false, false, std::nullopt, "ab"},
    {"ADragThatOffersNoCopyIsRefused", [] { return textData("xy"); }, Qt::MoveAction, false, false, false,
     std::nullopt, "ab"},
    {"DataWithNoTextIsRefused",
     [] {
         auto *mime = new QMimeData;
         mime->setData(QStringLiteral("image/png"), "png");
         return mime;
     },
     Qt::CopyAction, false, false, false, std::nullopt, "ab"},
    {"TextThatNeverArrivedIsRefusedOnTheDrop", [] { return textData(""); }, Qt::CopyAction, false, true,
     false, std::nullopt, "ab"},
    {"TextTooLongForTheAreaIsRefusedOnTheDrop", [] { return textData(QString(kCapacity, 'x')); },
     Qt::CopyAction, false, true, false, std::nullopt, "ab"},
    {"ReadOnlyRefusesText", [] { return textData("xy"); }, Qt::CopyAction, true, false, false, std::nullopt,
     "ab"},
    {"ReadOnlyRefusesAFile", [] { return urlData({QUrl::fromLocalFile("/tmp/a")}); }, Qt::CopyAction, true,
     false, false, std::nullopt, "ab"},
};

class Drop : public testing::TestWithParam<DropRow>
{
};

TEST_P(Drop, IsOfferedTakenAndHandedOnAsItShould)
{
    const DropRow &row = GetParam();
    FakeEditor area("ab", QSize(200, 100), kCapacity);
    area.edits().setReadOnly(row.readOnly);
    const std::unique_ptr<QMimeData> mime(row.data());
    const QPoint between = area.view().characterRect(1).topLeft() + QPoint(0, 2);
    const TextAreaDrops drops(area);

    QDragEnterEvent enter(between, row.actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    drops.dragMove(enter);
    EXPECT_EQ(enter.isAccepted(), row.offered);
    if (row.offered) {
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction) << "a drop must never move what the source gave";
    }

    QDropEvent dropped(between, row.actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(drops.drop(dropped), row.file);
    EXPECT_EQ(dropped.isAccepted(), row.taken);
    if (row.taken) {
        EXPECT_EQ(dropped.dropAction(), Qt::CopyAction);
    } else if (row.offered) {
        // A source that reads only the action must not hear "copied" for text that did not go in.
        EXPECT_EQ(dropped.dropAction(), Qt::IgnoreAction);
    }
    EXPECT_EQ(area.text(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Drop, testing::ValuesIn(kDrops), RowName());

} // namespace
