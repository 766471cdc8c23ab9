// A confirmed file dialog has left the screen, and the window under it shows its own picture
// again, before a long open or save starts: while the work holds the event loop, nothing can paint,
// and without a compositor the screen keeps a closed window's picture until the window under it
// paints that part anew. Real windows on an X display with a window manager: the ctest entry
// e2e.dialog_gone runs these through run-x and sets VELUMO_REQUIRE_X, which makes another
// platform a failure; the headless run skips them.
#include "tests/support/main_window_fixture.h"
#include "tests/support/row_name.h"
#include "tests/support/wait.h"
#include "ui/busy_cursor.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using test_rows::PrintTo; // NOLINT(misc-unused-using-decls): GoogleTest calls it by ADL

// A connection of the test's own to the X server, which sees what the server has and shows, not
// what the program has asked for and not yet sent.
class ServerView
{
public:
    ServerView()
        : m_connection(xcb_connect(nullptr, nullptr))
    {}
    ~ServerView() { xcb_disconnect(m_connection); }
    ServerView(const ServerView &) = delete;
    ServerView &operator=(const ServerView &) = delete;

    bool isValid() const { return xcb_connection_has_error(m_connection) == 0; }

    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root; }

    // The window's parent: the window manager's frame, or the root; nothing once it is destroyed.
    std::optional<xcb_window_t> parentOf(xcb_window_t window) const
    {
        const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr), &std::free);
        return tree ? std::optional(tree->parent) : std::nullopt;
    }

    // Whether the window is on the screen: mapped, and its parents too.
    bool isViewable(xcb_window_t window) const
    {
        const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window),
                                            nullptr),
            &std::free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // The window's outer rectangle (its border included) in the root's coordinates.
    QRect rectOf(xcb_window_t window) const
    {
        const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr),
            &std::free);
        const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
            xcb_translate_coordinates_reply(
                m_connection, xcb_translate_coordinates(m_connection, window, root(), 0, 0), nullptr),
            &std::free);
        if (!geometry || !origin)
            return {};
        const int border = geometry->border_width;
        return {origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
                geometry->height + 2 * border};
    }

    // What the screen shows in `rect` (root coordinates), as the server has it now.
    QImage screen(const QRect &rect) const
    {
        const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root(),
                                              static_cast<int16_t>(rect.x()), static_cast<int16_t>(rect.y()),
                                              static_cast<uint16_t>(rect.width()),
                                              static_cast<uint16_t>(rect.height()), ~0U),
                                nullptr),
            &std::free);
        if (!image || xcb_get_image_data_length(image.get()) < rect.width() * rect.height() * 4)
            return {};
        // 24-bit depth in 32-bit pixels, as Xvfb's default screen has them.
        return QImage(xcb_get_image_data(image.get()), rect.width(), rect.height(), rect.width() * 4,
                      QImage::Format_RGB32)
            .copy();
    }

private:
    xcb_connection_t *m_connection;
};

// Keeps the server's news that a window shows again (Expose) from the program for as long as it
// lives, as a busy machine does when Qt's thread that reads the display's events falls behind:
// the program then shows what the dialog covered only if it puts its windows' pictures on the
// screen of its own accord. Every window's news, the native children's too.
class HeldExposes : public QAbstractNativeEventFilter
{
public:
    HeldExposes() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~HeldExposes() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    HeldExposes(const HeldExposes &) = delete;
    HeldExposes &operator=(const HeldExposes &) = delete;

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        return type == "xcb_generic_event_t"
            && (static_cast<const xcb_generic_event_t *>(message)->response_type & 0x7f) == XCB_EXPOSE;
    }
};

// The share of pixels in which two pictures of the same size differ.
double differingShare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 1;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    long differing = 0;
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x)
            differing += left.pixel(x, y) != right.pixel(x, y) ? 1 : 0;
    return static_cast<double>(differing) / (left.width() * left.height());
}

enum class Action { Open, Save };

struct GoneRow
{
    const char *name;
    Action action;
    const char *button;
    FileDialog TfrmVelumo::*dialog;
    bool typed; // the name typed into the field, its completer's list of names showing at Enter
    bool exposesHeld; // the window hears nothing of the server's Expose news until the work ends
};

const GoneRow kGoneRows[] = {
    {"OpenLargeFile", Action::Open, "btnLoadFileD", &TfrmVelumo::OpenDialog1, false, false},
    {"SaveLargeText", Action::Save, "btnSalvarArquivoC", &TfrmVelumo::SaveDialog2, false, false},
    {"SaveLargeTextTyped", Action::Save, "btnSalvarArquivoC", &TfrmVelumo::SaveDialog2, true, false},
    {"OpenLargeFileExposesLate", Action::Open, "btnLoadFileD", &TfrmVelumo::OpenDialog1, false, true},
    {"SaveLargeTextTypedExposesLate", Action::Save, "btnSalvarArquivoC", &TfrmVelumo::SaveDialog2, true,
     true},
};

// What the test saw of the dialog while it was open, and of the screen when the wait cursor came up.
struct Seen
{
    xcb_window_t dialog = XCB_NONE;
    xcb_window_t frame = XCB_NONE;
    xcb_window_t completer = XCB_NONE; // its list of names, when one showed
    QRect dialogRect; // the frame's, in root coordinates
    bool waitCursorUp = false;
    bool dialogViewable = false;
    bool frameViewable = false;
    bool completerViewable = false;
    QRect underDialog; // the main window's part that the dialog covered, in root coordinates
    double stalePixels = 1; // the share of that part that shows other than the window
};

class DialogGone : public MainWindowFixture, public testing::WithParamInterface<GoneRow>
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            if (qEnvironmentVariableIntValue("VELUMO_REQUIRE_X") == 1)
                FAIL() << "not on X11 (platform " << QGuiApplication::platformName().toStdString() << ")";
            GTEST_SKIP() << "needs an X display; e2e.dialog_gone runs this test";
        }
        ASSERT_TRUE(view.isValid());
        ASSERT_TRUE(dir.isValid());
        MainWindowFixture::SetUp();
    }

    ServerView view;
    QTemporaryDir dir;
};

TEST_P(DialogGone, NoDialogOnScreenWhenTheWaitCursorComesUp)
{
    const GoneRow &row = GetParam();
    // Listed by all the dialogs' filters.
    const QString name = dir.filePath(QStringLiteral("large.vlm"));
    // CR LF lines, past the size from which the wait cursor comes up.
    std::string text(BusyCursor::kFromBytes + 64, 'v');
    for (std::size_t end = 64; end <= text.size(); end += 64)
        text.replace(end - 2, 2, "\r\n");
    // A save replaces an older file of that name, which the name field's completer then offers.
    const std::string content = row.action == Action::Open ? text : std::string("older");
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content.data(), static_cast<qint64>(content.size())),
              static_cast<qint64>(content.size()));
    file.close();
    if (row.action == Action::Save)
        area("MemCriptografar")->setText(text);
    (window.get()->*row.dialog).FileName = name;

    std::optional<HeldExposes> held;
    if (row.exposesHeld)
        held.emplace();
    Seen seen;
    const BusyCursor::ScopedWatch watch([&](std::uint64_t) {
        seen.waitCursorUp = true;
        seen.dialogViewable = view.isViewable(seen.dialog);
        seen.frameViewable = seen.frame != view.root() && view.isViewable(seen.frame);
        seen.completerViewable = seen.completer != XCB_NONE && view.isViewable(seen.completer);
        const QRect windowRect = view.rectOf(static_cast<xcb_window_t>(window->winId()));
        seen.underDialog = seen.dialogRect & windowRect;
        if (!seen.underDialog.isEmpty()) {
            // The window as it paints itself, against what the screen shows of it.
            const QImage painted = window->grab(seen.underDialog.translated(-windowRect.topLeft())).toImage();
            seen.stalePixels = differingShare(view.screen(seen.underDialog), painted);
        }
    });
    // Confirmed with Enter in the name field, as a user does, once the dialog shows.
    QTimer::singleShot(0, window.get(), [&] {
        ASSERT_EVENTUALLY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // Whatever fails below, the dialog goes, so that the test ends.
        const std::unique_ptr<QFileDialog, void (*)(QFileDialog *)> closer(dialog, [](QFileDialog *d) {
            if (d->isVisible())
                d->reject();
        });
        seen.dialog = static_cast<xcb_window_t>(dialog->winId());
        ASSERT_EVENTUALLY(view.isViewable(seen.dialog)
                          && view.parentOf(seen.dialog).value_or(XCB_NONE) != view.root());
        seen.frame = view.parentOf(seen.dialog).value_or(XCB_NONE);
        seen.dialogRect = view.rectOf(seen.frame);
        auto *nameField = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameField, nullptr);
        QWidget *keys = nameField;
        if (row.typed) {
            // The completer offers what the dialog has listed of the folder.
            auto *files = dialog->findChild<QFileSystemModel *>();
            ASSERT_NE(files, nullptr);
            ASSERT_EVENTUALLY(files->index(name).isValid());
            nameField->clear();
            QTest::keyClicks(nameField, QStringLiteral("large.vlm"));
            ASSERT_EVENTUALLY(QApplication::activePopupWidget());
            // While the list shows, it takes the keys, and passes Enter on to the field.
            keys = QApplication::activePopupWidget();
            seen.completer = static_cast<xcb_window_t>(keys->winId());
            ASSERT_EVENTUALLY(view.isViewable(seen.completer));
        }
        QTest::keyClick(keys, Qt::Key_Return);
    });
    press(row.button);

    ASSERT_TRUE(seen.waitCursorUp);
    EXPECT_FALSE(seen.dialogViewable) << "the dialog's own window is still on the screen";
    EXPECT_FALSE(seen.frameViewable) << "the window manager's frame of the dialog is still on the screen";
    EXPECT_FALSE(seen.completerViewable) << "the name field's list of names is still on the screen";
    ASSERT_FALSE(seen.underDialog.isEmpty()) << "the dialog covered no part of the window";
    // A caret's blink may differ between the two pictures; the dialog's picture would cover most.
    EXPECT_LT(seen.stalePixels, 0.02) << "the window under the dialog is not painted again";
}

INSTANTIATE_TEST_SUITE_P(Table, DialogGone, testing::ValuesIn(kGoneRows), RowName());

} // namespace
