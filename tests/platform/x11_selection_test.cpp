// The clipboard and the primary selection handed to other X clients a part at a time: xclip and a
// bare xcb client (selection_reader) read them under every text target, at sizes below and above
// one part, while other readers read at once, while the text changes, and when the reader quits or
// stops reading. The ctest entry e2e.x_handover runs these on a display of their own and sets
// VELUMO_REQUIRE_X; the headless run skips them.
#include "core/text/text_model.h"
#include "core/windows1252.h"
#include "platform/x11_selection.h"
#include "tests/support/row_name.h"
#include "tests/support/wait.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

constexpr std::size_t kMiB = 1024 * 1024;
// Larger than one part (1 MiB), so that these go in parts.
constexpr std::size_t kLong = 3 * kMiB + 5;
const QString kBytesFormat = QStringLiteral("application/x-velumo-test-bytes");

// Every byte value at every position in turn.
std::string everyByte(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
    return bytes;
}

QString asQString(const std::string &bytes)
{
    const std::u16string text = cp1252::decode(bytes);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// What Qt's own conversions make of the bytes under each encoding, to hold the parts against.
QByteArray utf8Of(const std::string &bytes)
{
    return asQString(bytes).toUtf8();
}
QByteArray latin1Of(const std::string &bytes)
{
    return asQString(bytes).toLatin1();
}
QByteArray asBytes(const std::string &bytes)
{
    return {bytes.data(), static_cast<qsizetype>(bytes.size())};
}

// The bytes of a text model, taken as a snapshot the way Ctrl+C takes them.
class Offer : public HandedOverBytes
{
public:
    explicit Offer(TextSnapshot bytes)
        : HandedOverBytes(kBytesFormat)
        , m_bytes(std::move(bytes))
    {}
    std::optional<TextSnapshot> handedOver() const override { return m_bytes; }
    QStringList formats() const override { return {kBytesFormat, QStringLiteral("text/plain")}; }

private:
    TextSnapshot m_bytes;
};

struct Read
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err; // the bare reader's "type=... parts=..."
};

Read finish(QProcess &reader)
{
    Read read;
    read.finished = WaitUntil([&] { return reader.state() == QProcess::NotRunning; }, 30s);
    if (!read.finished) {
        reader.kill();
        reader.waitForFinished(5000);
    }
    read.exitCode = reader.exitCode();
    read.out = reader.readAllStandardOutput();
    read.err = reader.readAllStandardError();
    return read;
}

enum class Reader { Xclip, Bare };

std::unique_ptr<QProcess> startReader(Reader reader, const char *selection, const char *target,
                                      const QStringList &more = {})
{
    auto process = std::make_unique<QProcess>();
    if (reader == Reader::Xclip)
        process->start("xclip", {"-o", "-selection", selection, "-t", target});
    else
        process->start(VELUMO_SELECTION_READER, QStringList {selection, target} + more);
    EXPECT_TRUE(process->waitForStarted(5000));
    return process;
}

Read readWith(Reader reader, const char *selection, const char *target)
{
    const auto process = startReader(reader, selection, target);
    return finish(*process);
}

class X11Handover : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!QGuiApplication::clipboard()->supportsSelection()) {
            if (qEnvironmentVariableIntValue("VELUMO_REQUIRE_X") == 1)
                FAIL() << "no X selection on this platform";
            GTEST_SKIP() << "no X selection on this platform; e2e.x_handover runs this test";
        }
    }
    void TearDown() override
    {
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
    }

    // Puts `bytes` on `mode` as a snapshot of a model that holds them in two pieces (the gap in
    // the middle), and returns the model, which the snapshot shares until it changes.
    TextModel &offer(const std::string &bytes, QClipboard::Mode mode = QClipboard::Clipboard)
    {
        const std::size_t half = bytes.size() / 2;
        m_model.setText(bytes.substr(0, half) + bytes.substr(bytes.size() - bytes.size() / 4));
        m_model.select(static_cast<TextModel::Pos>(half), static_cast<TextModel::Pos>(half));
        m_model.insert(std::string_view(bytes).substr(half, bytes.size() - half - bytes.size() / 4));
        QGuiApplication::clipboard()->setMimeData(new Offer(m_model.snapshot(0, m_model.size())), mode);
        return m_model;
    }

    TextModel m_model;
};

enum class Encoding { Utf8, Latin1, Bytes };

struct TargetRow
{
    const char *name;
    const char *selection;
    const char *target;
    Encoding encoding;
    std::size_t size;
    Reader reader;
    const char *type; // as the bare reader names it
    bool inParts;
};

const TargetRow kTargetRows[] = {
    {"Utf8StringShort", "clipboard", "UTF8_STRING", Encoding::Utf8, 600, Reader::Bare, "UTF8_STRING", false},
    {"Utf8StringLong", "clipboard", "UTF8_STRING", Encoding::Utf8, kLong, Reader::Bare, "UTF8_STRING", true},
    {"Utf8StringLongByXclip", "clipboard", "UTF8_STRING", Encoding::Utf8, kLong, Reader::Xclip, nullptr,
     true},
    {"CharsetUtf8Long", "clipboard", "text/plain;charset=utf-8", Encoding::Utf8, kLong, Reader::Bare,
     "text/plain;charset=utf-8", true},
    {"TextPlainLongPrimary", "primary", "text/plain", Encoding::Utf8, kLong, Reader::Bare, "text/plain",
     true},
    {"StringLong", "clipboard", "STRING", Encoding::Latin1, kLong, Reader::Bare, "STRING", true},
    {"TextShortPrimary", "primary", "TEXT", Encoding::Latin1, 600, Reader::Bare, "STRING", false},
    {"BytesLong", "clipboard", "application/x-velumo-test-bytes", Encoding::Bytes, kLong, Reader::Bare,
     "application/x-velumo-test-bytes", true},
    {"BytesLongByXclip", "primary", "application/x-velumo-test-bytes", Encoding::Bytes, kLong, Reader::Xclip,
     nullptr, true},
    {"Empty", "clipboard", "UTF8_STRING", Encoding::Utf8, 0, Reader::Bare, "UTF8_STRING", false},
    // One part holds 1 MiB: bytes that are all ASCII fill it exactly, one more goes in two parts.
    {"BytesOfExactlyOnePart", "clipboard", "application/x-velumo-test-bytes", Encoding::Bytes, kMiB,
     Reader::Bare, "application/x-velumo-test-bytes", false},
    {"BytesOfOneMoreThanOnePart", "clipboard", "application/x-velumo-test-bytes", Encoding::Bytes, kMiB + 1,
     Reader::Bare, "application/x-velumo-test-bytes", true},
};

class X11HandoverTargets : public X11Handover, public testing::WithParamInterface<TargetRow>
{
};

TEST_P(X11HandoverTargets, TheReaderGetsTheBytesInTheTargetsEncoding)
{
    const TargetRow &row = GetParam();
    const std::string bytes = everyByte(row.size);
    offer(bytes,
          std::string_view(row.selection) == "primary" ? QClipboard::Selection : QClipboard::Clipboard);

    const Read read = readWith(row.reader, row.selection, row.target);

    ASSERT_TRUE(read.finished);
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    const QByteArray expected = row.encoding == Encoding::Utf8 ? utf8Of(bytes)
        : row.encoding == Encoding::Latin1                     ? latin1Of(bytes)
                                                               : asBytes(bytes);
    EXPECT_EQ(read.out.size(), expected.size());
    EXPECT_TRUE(read.out == expected) << "the bytes differ";
    if (row.reader == Reader::Bare) {
        EXPECT_TRUE(read.err.startsWith(QByteArray("type=") + row.type + ' ')) << read.err.toStdString();
        EXPECT_EQ(!read.err.contains("parts=0"), row.inParts) << read.err.toStdString();
    }
    EXPECT_EQ(X11HandoversInProgress(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, X11HandoverTargets, testing::ValuesIn(kTargetRows), RowName());

TEST_F(X11Handover, SeveralReadersAtOnceEachGetTheWholeText)
{
    const std::string bytes = everyByte(kLong);
    offer(bytes);
    offer(bytes, QClipboard::Selection);
    std::vector<std::unique_ptr<QProcess>> readers;
    readers.push_back(startReader(Reader::Bare, "clipboard", "UTF8_STRING"));
    readers.push_back(startReader(Reader::Bare, "clipboard", "UTF8_STRING"));
    readers.push_back(startReader(Reader::Bare, "primary", "STRING"));
    readers.push_back(startReader(Reader::Xclip, "clipboard", "UTF8_STRING"));
    const QByteArray expected[] = {utf8Of(bytes), utf8Of(bytes), latin1Of(bytes), utf8Of(bytes)};
    for (std::size_t i = 0; i < readers.size(); ++i) {
        const Read read = finish(*readers[i]);
        ASSERT_TRUE(read.finished) << "reader " << i;
        EXPECT_TRUE(read.out == expected[i]) << "reader " << i << " read " << read.out.size() << " bytes";
    }
    EXPECT_EQ(X11HandoversInProgress(), 0);
}

// What may happen while a reader is between two parts: whatever it is, the reader gets the text
// it asked for whole, as it was when it asked.
struct MidTransferRow
{
    const char *name;
    void (*change)(TextModel &model);
};

const MidTransferRow kMidTransferRows[] = {
    {"TheTextIsEdited",
     [](TextModel &model) {
         model.select(0, 10);
         model.insert("edited");
     }},
    {"TheTextIsReplaced",
     [](TextModel &model) {
         model.setText("new");
     }},
    {"ANewCopyIsTaken",
     [](TextModel &model) {
         model.setText("another copy");
         QGuiApplication::clipboard()->setMimeData(new Offer(model.snapshot(0, model.size())));
     }},
    {"TheClipboardIsCleared",
     [](TextModel &) {
         QGuiApplication::clipboard()->clear();
     }},
    {"AnotherProgramTakesTheClipboard",
     [](TextModel &) {
         QProcess::execute("sh", {"-c", "printf other | xclip -i -selection clipboard"});
         EXPECT_TRUE(WaitUntil([] { return !QGuiApplication::clipboard()->ownsClipboard(); }));
     }},
};

class X11HandoverMidTransfer : public X11Handover, public testing::WithParamInterface<MidTransferRow>
{
};

TEST_P(X11HandoverMidTransfer, TheReaderGetsTheTextAsItWasWhenItAsked)
{
    const std::string bytes = everyByte(kLong);
    TextModel &model = offer(bytes);
    const auto reader = startReader(Reader::Bare, "clipboard", "UTF8_STRING", {"--pause-after", "1"});
    // The reader says so once its first part is read and the second waits for it.
    reader->setReadChannel(QProcess::StandardError);
    QByteArray said;
    ASSERT_TRUE(WaitUntil([&] {
        said += reader->readAll();
        return said.contains("paused");
    }));
    ASSERT_EQ(X11HandoversInProgress(), 1);

    GetParam().change(model);
    reader->write("go on\n");
    reader->closeWriteChannel();

    const Read read = finish(*reader);
    ASSERT_TRUE(read.finished);
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_TRUE(read.out == utf8Of(bytes)) << "read " << read.out.size() << " bytes";
    EXPECT_EQ(X11HandoversInProgress(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, X11HandoverMidTransfer, testing::ValuesIn(kMidTransferRows), RowName());

// The X errors that Qt reports (as debug messages of its xcb category), to see that a reader gone
// mid-transfer makes none.
QStringList &xErrors()
{
    static QStringList seen;
    return seen;
}

TEST_F(X11Handover, AReaderThatQuitsMidTransferEndsItWithoutAnError)
{
    const ScopedHandoverTimeout never(10min); // only the window going can end it
    const std::string bytes = everyByte(kLong);
    offer(bytes);
    xErrors().clear();
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.xcb.debug=true"));
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
            if (message.contains(QLatin1String("XCB error")))
                xErrors().append(message);
        });

    const Read quit = [&] {
        const auto reader = startReader(Reader::Bare, "clipboard", "UTF8_STRING", {"--quit-after", "1"});
        return finish(*reader);
    }();
    ASSERT_TRUE(quit.finished);
    EXPECT_EVENTUALLY(X11HandoversInProgress() == 0);
    // Whatever the window's going left behind is handled by now, and the next reader gets it all.
    const Read next = readWith(Reader::Xclip, "clipboard", "UTF8_STRING");
    qInstallMessageHandler(before);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.xcb.debug=false"));
    ASSERT_TRUE(next.finished);
    EXPECT_TRUE(next.out == utf8Of(bytes)) << "read " << next.out.size() << " bytes";
    EXPECT_TRUE(xErrors().isEmpty()) << xErrors().join('\n').toStdString();
}

TEST_F(X11Handover, AReaderThatStopsReadingIsDroppedAfterTheTimeout)
{
    const ScopedHandoverTimeout shortly(300ms);
    const std::string bytes = everyByte(kLong);
    offer(bytes);
    const auto stalled = startReader(Reader::Bare, "clipboard", "UTF8_STRING", {"--stall-after", "1"});
    EXPECT_EVENTUALLY(X11HandoversInProgress() == 1);
    EXPECT_EVENTUALLY(X11HandoversInProgress() == 0);
    EXPECT_EQ(stalled->state(), QProcess::Running);

    const Read next = readWith(Reader::Xclip, "clipboard", "UTF8_STRING");
    ASSERT_TRUE(next.finished);
    EXPECT_TRUE(next.out == utf8Of(bytes)) << "read " << next.out.size() << " bytes";
    stalled->kill();
    stalled->waitForFinished(5000);
}

} // namespace
