// Dropping files and text onto the main window's text areas, through the drop events Qt delivers.
#include "frame/file_dialog.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/row_name.h"
#include "ui/uvelumo.h"
#include "widgets/status_indicator.h"
#include "widgets/text_area/text_area.h"

#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

using Side = TfrmVelumo::Side;

const Side kSides[] = {TfrmVelumo::kPlainSide, TfrmVelumo::kCipherSide};

class Dropping : public MainWindowFixture, public testing::WithParamInterface<Side>
{
protected:
    TextArea *area() const { return control<TextArea>(GetParam().area); }

    QString fileWith(const char *name, const std::string &bytes) const
    {
        QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }

    // Enters, moves and drops `mime` at `at` (viewport coordinates) as a drag from another program
    // does; returns whether the area took the drop. Queued work (the load) runs before it returns.
    bool drop(QMimeData *mime, QPoint at = QPoint(5, 5),
              Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
    {
        const std::unique_ptr<QMimeData> owned(mime);
        // The widget Qt hands a drag to: the one under the pointer, or its nearest ancestor, that
        // accepts drops.
        QWidget *target = window->childAt(area()->viewport()->mapTo(window.get(), at));
        while (target && !target->acceptDrops() && !target->isWindow())
            target = target->parentWidget();
        if (!target || !target->acceptDrops())
            return false;
        QDragEnterEvent enter(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction) << "a drop must never move what the source gave";
        QDropEvent dropped(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        QCoreApplication::processEvents();
        return dropped.isAccepted();
    }

    static QMimeData *files(const QStringList &paths)
    {
        auto *mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        mime->setUrls(urls);
        // File managers add the paths as text too; the file must win over it.
        mime->setText(paths.join(QLatin1Char('\n')));
        return mime;
    }

    QTemporaryDir folder;
};

TEST_P(Dropping, AFileLoadsAsTheOpenButtonLoadsItAndShowsTheSidesIndicator)
{
    // Lone line breaks and a high byte: whatever rules the side loads by, they show here.
    const QString path = fileWith("a.txt", "one\ntwo\rthree\r\n\xE7");
    area()->setText("old");
    ASSERT_TRUE(drop(files({path})));
    const std::string dropped = area()->text();
    EXPECT_NE(dropped, "old");
    EXPECT_TRUE(control(GetParam().indicator)->isVisible());
    EXPECT_TRUE(control(TfrmVelumo::otherSide(GetParam()).indicator)->isHidden());
    EXPECT_TRUE(failures.empty());

    // The side's open button, its dialog confirmed with the same file, gives the same text.
    press(GetParam().clearButton);
    {
        const FileDialog::ScopedTestAnswer confirm(
            [&](const FileDialog &) { return std::optional<QString>(path); });
        press(GetParam().openButton);
    }
    EXPECT_EQ(area()->text(), dropped);
}

// A name that is no UTF-8 reaches the program as the bytes its URL holds percent-encoded, and the
// file opens by those bytes; a message shows each such byte as "?".
TEST_P(Dropping, AFileWhoseNameIsNoUtf8OpensByItsBytes)
{
    const QByteArray name = QFile::encodeName(folder.path()) + "/inv-\xff\xfe.txt";
    const QByteArray missing = QFile::encodeName(folder.path()) + "/gone-\xff.txt";
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "dropped", 7), 7);
    ::close(fd);
    const auto uriList = [](const QByteArray &path) {
        auto *mime = new QMimeData;
        mime->setData(QStringLiteral("text/uri-list"), "file://" + path.toPercentEncoding("/") + "\r\n");
        return mime;
    };
    area()->setText("old");

    ASSERT_TRUE(drop(uriList(name)));
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(area()->text(), "dropped");

    ASSERT_TRUE(drop(uriList(missing)));
    ASSERT_EQ(failures.size(), 1U);
    EXPECT_EQ(failures.front(),
              "Cannot open file \"" + folder.path().toStdString()
                  + "/gone-?.txt\". No such file or directory.");
    ::unlink(name.constData()); // Qt's own removal of the folder cannot name it
}

TEST_P(Dropping, AFileThatCannotBeOpenedGoesToTheErrorBoxAndShowsNoIndicator)
{
    area()->setText("kept");
    const QString missing = folder.filePath(QStringLiteral("missing.txt"));
    ASSERT_TRUE(drop(files({missing})));
    ASSERT_EQ(failures.size(), 1U);
    EXPECT_EQ(failures.front().rfind("Cannot open file \"", 0), 0U) << failures.front();
    EXPECT_EQ(area()->text(), "kept");
    EXPECT_TRUE(control(GetParam().indicator)->isHidden());
}

TEST_P(Dropping, SeveralFilesAreRefused)
{
    area()->setText("kept");
    EXPECT_FALSE(drop(files({fileWith("a.txt", "a"), fileWith("b.txt", "b")})));
    EXPECT_EQ(area()->text(), "kept");
    EXPECT_TRUE(control(GetParam().indicator)->isHidden());
}

TEST_P(Dropping, TextIsInsertedWhereItIsDroppedAsAPasteInsertsIt)
{
    area()->setText("ab");
    auto *mime = new QMimeData;
    mime->setText(QStringLiteral("x\ny\u00e7")); // a line break and a letter beyond ASCII
    // Between "a" and "b": the caret goes to the drop point first.
    const QRect b = area()->view().characterRect(1);
    ASSERT_TRUE(drop(mime, QPoint(b.left() + 1, b.center().y())));
    EXPECT_EQ(area()->text(),
              "ax\r\ny\xE7"
              "b");
    EXPECT_TRUE(control(GetParam().indicator)->isHidden()) << "text is not a file";
}

TEST_P(Dropping, NothingIsTakenFromADragThatOffersNoCopy)
{
    area()->setText("kept");
    auto *mime = new QMimeData;
    mime->setText(QStringLiteral("moved"));
    EXPECT_FALSE(drop(mime, QPoint(5, 5), Qt::MoveAction));
    EXPECT_EQ(area()->text(), "kept");
}

INSTANTIATE_TEST_SUITE_P(Sides, Dropping, testing::ValuesIn(kSides), RowName());

TEST(DroppingOnAReadOnlyArea, IsRefused)
{
    TextArea area;
    area.edits().setReadOnly(true);
    area.resize(100, 100);
    QMimeData mime;
    mime.setText(QStringLiteral("x"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// What the drag source hears is what came of its text: a drop is accepted once its text is in,
// and refused, the area as it was, when the area cannot hold it or no text arrived.
struct TextDropRow
{
    const char *name;
    TextArea::Pos capacity;
    qsizetype dropped; // characters of the dropped text
    bool taken;
};

const TextDropRow kTextDrops[] = {
    {"FiftyMiBInserted", TextModel::kDefaultCapacity, qsizetype(50) << 20, true},
    {"JustFitsTheCapacity", 64, 64 - 2, true},
    {"OverTheCapacityRefused", 64, 64 - 1, false},
    {"NoTextArrivedRefused", TextModel::kDefaultCapacity, 0, false},
};

class TextDrop : public testing::TestWithParam<TextDropRow>
{
};

TEST_P(TextDrop, IsAcceptedExactlyWhenItsTextIsIn)
{
    const TextDropRow &row = GetParam();
    TextArea area(row.capacity);
    area.resize(200, 100);
    area.setText("ab");
    area.edits().select(0, 0);
    QMimeData mime;
    mime.setText(QString(row.dropped, QLatin1Char('x')));
    const QPoint at = area.view().characterRect(1).center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area.viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted()) << "a drag of text is taken up";
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area.viewport(), &dropped);

    EXPECT_EQ(dropped.isAccepted(), row.taken);
    if (row.taken) {
        EXPECT_EQ(area.size(), 2 + row.dropped);
        EXPECT_EQ(area.text().substr(0, 2), "ax");
        EXPECT_EQ(area.model().caret(), 1 + row.dropped);
    } else {
        EXPECT_EQ(dropped.dropAction(), Qt::IgnoreAction) << "the source would hear that the text was copied";
        EXPECT_EQ(area.text(), "ab");
        EXPECT_EQ(area.model().caret(), 0) << "a refused drop moved the caret";
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextDrop, testing::ValuesIn(kTextDrops), RowName());

} // namespace
