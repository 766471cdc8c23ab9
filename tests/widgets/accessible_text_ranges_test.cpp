#include "platform/accessible_text_ranges.h"
#include "tests/support/row_name.h"
#include "tests/support/wait.h"
#include "widgets/text_area/text_area.h"

#include <algorithm>
#include <chrono>
#include <string>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// ask() appends an object's accessible id to this prefix to form its path on the bus.
const QString kBridgePath = QStringLiteral("/org/a11y/atspi/accessible/");

// A one-line text of a billion characters that counts the rectangles it is asked for: asked one
// by one over the whole range, as the bridge alone would, it would take minutes.
class BillionCharacters : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    static constexpr int kCount = 1000000000;
    explicit BillionCharacters(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::StaticText)
    {}
    // The cast to the text interface matters: it is the second base class and lies at another
    // address than the object's start, so a bare this returned as void * would be misread by the
    // caller.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface *>(this)
                                                  : QAccessibleWidget::interface_cast(type);
    }
    // Positions repeat every 5000 characters, so the first and the last alone span the whole line:
    // offset 0 lies at x = 0 and offset 999999999 at x = 4999. An offset past the end gives a null
    // rectangle.
    QRect characterRect(int offset) const override
    {
        ++asked;
        return offset < kCount ? QRect(offset % 5000, 0, 1, 12) : QRect();
    }
    int characterCount() const override { return kCount; }
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    using QAccessibleWidget::text;
    // Overriding this overload would hide the base class's text(QAccessible::Text), hence the
    // using declaration above. The content is empty because the tests on this widget look just at
    // rectangles.
    QString text(int, int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return 0; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }

    // Static, so the const characterRect() can count and a test can read the number without
    // holding the interface. It is shared by all instances, so a test has to reset it first.
    static inline int asked = 0;
};

// Qt tries the installed factories when an object is first asked for its interface; nullptr passes
// the object on to the next one. The widget is recognised by its object name, which must be set
// before that first request. The interface returned belongs to Qt's accessibility cache.
QAccessibleInterface *billionFactory(const QString &, QObject *object)
{
    if (object && object->isWidgetType() && object->objectName() == QLatin1String("billion"))
        return new BillionCharacters(static_cast<QWidget *>(object));
    return nullptr;
}

// A window with a huge text area and a long key-like line, on the accessibility bus, and a
// connection of a screen reader's own to that bus. The ctest entry that runs these on the bus
// (e2e.a11y_range_extents) sets VELUMO_REQUIRE_A11Y; elsewhere there may be no bus.
class TextRangesOnTheBus : public testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs before each test, but the static keeps the factory to one installation per
        // process.
        static const bool factory = [] {
            QAccessible::installFactory(billionFactory);
            return true;
        }();
        (void)factory;
        // Where the variable is 1, a missing bridge is a failure after 15 seconds. Elsewhere it
        // skips the test, so an ordinary run without a bus stays green.
        if (qEnvironmentVariableIntValue("VELUMO_REQUIRE_A11Y") == 1)
            ASSERT_TRUE(WaitUntil([] { return QAccessible::isActive(); }, 15s))
                << "the accessibility bridge did not come on";
        else if (!QAccessible::isActive())
            GTEST_SKIP() << "no accessibility bridge on this platform; e2e.a11y_range_extents runs this test";

        // The window owns the central widget, and the layout gives the others to it, so the raw
        // pointers kept here are not deleted by the fixture.
        auto *central = new QWidget;
        window.setCentralWidget(central);
        auto *layout = new QVBoxLayout(central);
        area = new TextArea;
        line = new QLineEdit;
        layout->addWidget(area);
        layout->addWidget(line);
        billion = new QWidget;
        billion->setObjectName(QStringLiteral("billion"));
        layout->addWidget(billion);
        // The explicit length keeps the 0 byte, at which a plain literal would end. The 21 bytes
        // also include one above 127 and a line break.
        text = std::string("Bom dia,\0at\xE9 logo. \r\n", 21);
        // Doubles until at least 300 MiB are reached: 21 bytes doubled 24 times are 352321536.
        while (text.size() < (300u << 20))
            text += text;
        area->setText(text);
        line->setText(QString(200000, u'7'));
        window.resize(300, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(WaitUntil([] { return AccessibleTextRangesInFront(); }, 15s))
            << "the range hook never stood in front of the bridge";

        // The accessibility bus is separate from the session bus, and its address has to be asked
        // for there.
        const QDBusMessage address = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        ASSERT_EQ(address.type(), QDBusMessage::ReplyMessage) << address.errorMessage().toStdString();
        reader =
            QDBusConnection::connectToBus(address.arguments().at(0).toString(), QStringLiteral("reader"));
        ASSERT_TRUE(reader.isConnected());
    }
    // Drops the named connection, since connectToBus() would hand a later test the existing
    // connection of that name instead of opening a new one.
    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("reader")); }

    // Asks over the bus, as another program would, and waits for the answer while this program's
    // loop runs to give it.
    QDBusMessage ask(QObject *object, const QString &member, const QList<QVariant> &arguments,
                     const QString &interface = QStringLiteral("org.a11y.atspi.Text"))
    {
        // Querying the interface registers it, which gives it the id by which the bridge finds the
        // object.
        const QAccessible::Id id = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(object));
        QDBusMessage call =
            QDBusMessage::createMethodCall(QDBusConnection(QStringLiteral("a11y")).baseService(),
                                           kBridgePath + QString::number(id), interface, member);
        call.setArguments(arguments);
        // A blocking call would wait for a reply that this same thread has to produce, and neither
        // side would get on.
        QDBusPendingCall pending = reader.asyncCall(call, 120000);
        EXPECT_TRUE(WaitUntil([&] { return pending.isFinished(); }, 120s)) << "no answer";
        // If nothing arrived in time this is an invalid message, so callers check the type before
        // they use the arguments.
        return pending.reply();
    }
    // Coordinates are 0 for the screen and 1 for the window. They are wrapped explicitly so that
    // they stay unsigned, while start and end go out as signed integers.
    QRect rangeExtents(QObject *object, int start, int end, uint coordinates)
    {
        const QDBusMessage reply =
            ask(object, QStringLiteral("GetRangeExtents"), {start, end, QVariant::fromValue(coordinates)});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // x, y, width and height, four integers as AT-SPI's clients read them.
        const QList<QVariant> box = reply.arguments();
        EXPECT_EQ(reply.signature(), QStringLiteral("iiii"));
        // An error reply can carry fewer arguments, and indexing those would be out of range.
        if (box.size() != 4)
            return {};
        return {box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt()};
    }

    std::string text; // the area's
    QMainWindow window; // a window to a screen reader, which window coordinates count from
    TextArea *area = nullptr;
    QLineEdit *line = nullptr;
    QWidget *billion = nullptr;
    // QDBusConnection has no default constructor; SetUp replaces this placeholder with the real
    // connection.
    QDBusConnection reader {QString()};
};

TEST_F(TextRangesOnTheBus, AreTheAreasBoundedUnionInScreenAndWindowCoordinates)
{
    const int count = QAccessible::queryAccessibleInterface(area)->textInterface()->characterCount();
    const QRect expected =
        area->view().rangeRect(0, count).translated(area->viewport()->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(rangeExtents(area, 0, count, 0), expected);
    EXPECT_EQ(rangeExtents(area, 0, -1, 0), expected) << "-1 stands for the end";
    EXPECT_EQ(rangeExtents(area, 0, count, 1), expected.translated(-window.mapToGlobal(QPoint(0, 0))));
    EXPECT_TRUE(rangeExtents(area, 10, 10, 0).isNull()) << "an empty range has no extents";
}

TEST_F(TextRangesOnTheBus, OfALongLineAreItsEndsUnion)
{
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(line)->textInterface();
    const int count = text->characterCount();
    EXPECT_EQ(rangeExtents(line, 0, count, 0), text->characterRect(0) | text->characterRect(count - 1));
    QRect few;
    // The offset 40 is included, so the expected box joins 36 rectangles.
    for (int offset = 5; offset <= 40; ++offset)
        few |= text->characterRect(offset);
    EXPECT_EQ(rangeExtents(line, 5, 40, 0), few);
}

TEST_F(TextRangesOnTheBus, AskForAFewRectanglesOfAHugeOneLineText)
{
    BillionCharacters::asked = 0;
    const int count = BillionCharacters::kCount;
    // The union of x = 0 and x = 4999, each one pixel wide, is 5000 wide. The limit of three
    // rectangles below proves that it was not found by walking the range.
    EXPECT_EQ(rangeExtents(billion, 0, count, 0), QRect(0, 0, 5000, 12));
    EXPECT_LE(BillionCharacters::asked, 3);
}

// A copy or cut of a range takes it whole and byte for byte, a 0 byte as a 0 byte; the bridge
// alone would copy the first characters that a text reply holds, with a stand-in for the 0.
TEST_F(TextRangesOnTheBus, CopyTakesTheWholeRangeByteForByte)
{
    const QString editable = QStringLiteral("org.a11y.atspi.EditableText");
    const QDBusMessage reply = ask(area, QStringLiteral("CopyText"), {0, -1}, editable);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(reply.arguments().at(0).toBool());
    const QByteArray copied = QGuiApplication::clipboard()->mimeData()->data(TextArea::kBytesMimeType);
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print hundreds of megabytes on a
    // failure. The sizes come first, so std::equal cannot read past the end of the shorter text.
    EXPECT_TRUE(copied.size() == static_cast<qsizetype>(text.size())
                && std::equal(copied.begin(), copied.end(), text.begin()))
        << "the clipboard holds " << copied.size() << " bytes";
    EXPECT_EQ(area->text().size(), text.size()) << "a copy changes nothing";
}

TEST_F(TextRangesOnTheBus, CutTakesTheRangeOutAndOntoTheClipboard)
{
    const QString editable = QStringLiteral("org.a11y.atspi.EditableText");
    const QDBusMessage reply = ask(area, QStringLiteral("CutText"), {4, 12}, editable);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(reply.arguments().at(0).toBool());
    // Offsets 4 to 11 are "dia,", the 0 byte, "at" and the byte 0xE9, so the cut covers the
    // awkward bytes as well.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(TextArea::kBytesMimeType).toStdString(),
              text.substr(4, 8));
    const std::string left = area->text();
    EXPECT_EQ(left.size(), text.size() - 8);
    // Looks across the seam: the first 4 bytes must be followed directly by what stood at offset
    // 12. Comparing 16 bytes and the total size avoids a second full copy of the expected text.
    EXPECT_EQ(left.substr(0, 16), text.substr(0, 4) + text.substr(12, 12));
}

// The range hook stands in front of the bridge, so a request that it does not handle has to be
// passed on. GetText from 0 to 7 ends before the comma.
TEST_F(TextRangesOnTheBus, OtherRequestsStillReachTheBridge)
{
    const QDBusMessage reply = ask(area, QStringLiteral("GetText"), {0, 7});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.arguments().at(0).toString(), QStringLiteral("Bom dia"));
}

} // namespace
