#include "frame/message_boxes.h"

#include "frame/application_title.h"
#include "frame/clipboard.h"
#include "frame/placement.h"
#include "frame/text_codec.h"
#include "frame/title_bar.h"
#include "platform/window_manager.h"

#include <algorithm>
#include <climits>
#include <malloc.h>
#include <memory>
#include <utility>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTextLayout>

namespace {

// The room a window manager's frame and title bar take around a box, in line heights: a box is
// kept this much smaller than the screen's available area.
constexpr int kFrameLines = 3;

MessageBoxHooks &hooks()
{
    static MessageBoxHooks value;
    return value;
}

// Ctrl+C on one of our boxes: a beep and the box's block on the clipboard. Under the guard, so
// that a busy clipboard reaches the error box.
// The box keeps its text once, shared with its caller: a message may quote a key of hundreds of
// megabytes.
void addCopyShortcut(QWidget &box, std::shared_ptr<const std::string> text)
{
    new BoxCopyShortcut(&box, [title = ApplicationTitle(), text = std::move(text)] {
        RunGuarded([&] {
            QApplication::beep();
            PutTextOnClipboard(MessageBoxClipboardText(title, *text, {"OK"}));
        });
    });
}

// The characters of a text that a box of at most `maxWidth` by `maxHeight` pixels can lay out
// in `font`: at most one a pixel on each line, and a line more.
qsizetype mostShown(const QFont &font, int maxWidth, int maxHeight)
{
    const QFontMetrics metrics(font);
    const qsizetype lines = std::max(1, maxHeight / std::max(1, metrics.height())) + 1;
    return static_cast<qsizetype>(std::max(1, maxWidth) + 1) * lines;
}

// value * numerator / denominator, rounded to the nearest pixel.
int scaled(int value, int numerator, int denominator)
{
    return (value * numerator + denominator / 2) / denominator;
}

// The desktop's standard critical box, moved to the middle of the screen that shows the window
// active when it opened instead of over that window.
class FailureBox : public QMessageBox
{
public:
    FailureBox(const std::string &text, QWidget *parent)
        : QMessageBox(QMessageBox::Critical, ToQString(ApplicationTitle()), QString(), QMessageBox::Ok,
                      parent)
        , m_screen(ScreenForNewBox())
    {
        setObjectName("FailureBox");
        setTextFormat(Qt::PlainText);
        setText(fitted(text));
        setWindowModality(Qt::ApplicationModal);
        new NormalStateKeeper(this);
        AddOwnTitleBar(*this, TitleBar::Icon::Window);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        // The base fixes the box's size here; the window is made but not on the screen yet, so
        // placing it now shows no jump.
        QMessageBox::showEvent(event);
        keepWithinScreen();
        ShowExactTitle(*this, windowTitle());
        if (!m_placed) {
            m_placed = true;
            CentreFrameOn(*this, m_screen);
        }
    }

private:
    // The desktop's box wraps its text at no less than about half the screen (500 pixels at most)
    // and breaks a word wider than its widest line, but grows down without end: the text is cut
    // where a box of the screen's height is full. Laid out here narrower than the box will be, it
    // comes out no shorter than the box draws it.
    QString fitted(const std::string &text) const
    {
        const QRect room = m_screen ? m_screen->availableGeometry() : QRect(0, 0, 640, 480);
        const QFont labelFont = QApplication::font("QLabel");
        const int h = QFontMetrics(labelFont).height();
        const int narrowest = std::max(8 * h, std::min(room.width() / 2, 500) - 8 * h);
        // Above and below the text: the margins, the button row and the frame with its title bar.
        const int rest = (4 + kFrameLines) * h;
        return TextThatFits(text, labelFont, BoxWrap::WordsOrAnywhere, narrowest, narrowest,
                            room.height() - rest);
    }

    // On a screen up to 1024 pixels wide the base lets a text of long words make the box as wide
    // as the screen, its frame then overhanging it: the box is narrowed to fit, frame and all, its
    // lines breaking inside words as the base breaks them there.
    void keepWithinScreen()
    {
        if (!m_screen || !layout())
            return;
        const int frame = std::max(frameGeometry().width() - width(), 0);
        const int most = m_screen->availableGeometry().width() - frame;
        if (width() <= most)
            return;
        const int height =
            layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(most) : this->height();
        setFixedSize(most, height);
    }

    QPointer<QScreen> m_screen;
    bool m_placed = false;
};

} // namespace

QString TextThatFits(const QString &text, const QFont &font, BoxWrap wrap, int wrapWidth, int maxWidth,
                     int maxHeight)
{
    static const QString kCut = QStringLiteral("...");
    const QFontMetrics metrics(font);
    wrapWidth = std::max(1, wrapWidth);
    maxWidth = std::max(wrapWidth, maxWidth);
    // Laid out at most as many characters as the box could show at one pixel each: no box shows
    // more, and a text longer than that is cut before it is laid out.
    const qsizetype most = mostShown(font, maxWidth, maxHeight);
    const bool tooLong = text.size() > most;
    QTextLayout layout(tooLong ? text.left(most) : text, font);
    QTextOption option;
    option.setWrapMode(wrap == BoxWrap::Words ? QTextOption::WordWrap
                                              : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);

    // The line that gets the cut, and how wide it may be with "..." at its end.
    int cutLine = -1;
    qreal cutRoom = 0;
    qreal height = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(wrapWidth);
        if (line.lineNumber() > 0 && height + line.height() > maxHeight) {
            cutLine = line.lineNumber() - 1;
            break;
        }
        height += line.height();
        if (line.naturalTextWidth() > maxWidth) {
            cutLine = line.lineNumber();
            cutRoom = maxWidth;
            break;
        }
    }
    layout.endLayout();
    if (cutLine < 0 && !tooLong)
        return text;
    if (cutLine < 0)
        cutLine = layout.lineCount() - 1;

    const QTextLine line = layout.lineAt(cutLine);
    if (cutRoom == 0) // a line that fits: "..." must fit on it too, or it would wrap to a new one
        cutRoom = line.naturalTextWidth() > wrapWidth ? line.naturalTextWidth() : wrapWidth;
    const qreal room = std::max<qreal>(0, cutRoom - metrics.horizontalAdvance(kCut));
    const int start = line.textStart();
    int end =
        std::clamp(line.xToCursor(room, QTextLine::CursorOnCharacter), start, start + line.textLength());
    while (end > start && line.cursorToX(end) > room)
        --end;
    // A space before the cut would let the line break there.
    while (end > start && text.at(end - 1).isSpace())
        --end;
    return text.left(end) + kCut;
}

QString TextThatFits(std::string_view text, const QFont &font, BoxWrap wrap, int wrapWidth, int maxWidth,
                     int maxHeight)
{
    // One character past what can be shown keeps the cut where the whole text would have it.
    const auto most =
        static_cast<std::size_t>(mostShown(font, std::max({1, wrapWidth, maxWidth}), maxHeight));
    return TextThatFits(ToQString(text.substr(0, std::min(text.size(), most + 1))), font, wrap, wrapWidth,
                        maxWidth, maxHeight);
}

void ShowNotice(const std::string &text)
{
    if (const auto hook = hooks().notice) {
        hook(ApplicationTitle(), text);
        return;
    }
    // Transient for the active window, so the box gets no taskbar entry of its own.
    NoticeBox box(text, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void ShowFailure(const std::string &message)
{
    // In one block of its final size: a message may quote a key of hundreds of megabytes.
    std::string text;
    text.reserve(message.size() + 1);
    text.assign(message);
    text = WithFinalFullStop(std::move(text));
    if (const auto hook = hooks().failure) {
        hook(ApplicationTitle(), text);
        return;
    }

    // A button held down when its handler failed would otherwise keep the mouse.
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();

    QWidget *previousWindow = QApplication::activeWindow();
    const FocusReturn focusReturn(previousWindow);
    const auto shared = std::make_shared<const std::string>(std::move(text));
    FailureBox box(*shared, previousWindow);
    addCopyShortcut(box, shared);
    box.exec();
}

void ReturnFreedMemory() noexcept
{
    ::malloc_trim(0);
}

ScopedMessageBoxHooks::ScopedMessageBoxHooks(MessageBoxHooks hooks_)
    : ScopedOverride(hooks(), std::move(hooks_))
{}

NoticeBox::NoticeBox(const std::string &text, QWidget *parent)
    // The title and a close box, nothing else: without CustomizeWindowHint Qt adds the window menu.
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::MSWindowsFixedSizeDialogHint)
    , m_message(new QLabel(this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName("NoticeBox");
    setWindowTitle(ToQString(ApplicationTitle()));
    setFont(QApplication::font("QMessageBox"));

    m_message->setObjectName("Message");
    m_message->setFont(font());
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_ok->setObjectName("OK");
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    addCopyShortcut(*this, std::make_shared<const std::string>(text));
    new NormalStateKeeper(this);

    layOut(text);
    AddOwnTitleBar(*this, TitleBar::Icon::None);
    CentreFrameOn(*this, ScreenForNewBox());
    ShowExactTitle(*this, windowTitle());
    ShowNoIcon(*this);
    m_ok->setFocus(Qt::OtherFocusReason);
}

void NoticeBox::reject()
{
    accept();
}

void NoticeBox::layOut(const std::string &text)
{
    // Every size follows the font's average character width w and line height h.
    const QFontMetrics metrics(m_message->font());
    const int w = metrics.averageCharWidth();
    const int h = metrics.height();
    const int sideMargin = 2 * w;
    const int topMargin = h;
    const int gap = scaled(h, 5, 4);
    const int buttonHeight = scaled(h, 7, 4);
    const int buttonWidth = std::max(scaled(w, 25, 2), metrics.horizontalAdvance(m_ok->text()) + 8);

    // Wrapped at word boundaries only: a word longer than the wrap width stays whole and the
    // measured rectangle grows past the wrap width with it.
    const QScreen *primary = QGuiApplication::primaryScreen();
    const int wrapWidth = primary ? primary->geometry().width() / 2 : 320;
    // Never more than the screen the box opens on can show: a longer text is cut with "...".
    const QScreen *screen = ScreenForNewBox();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 2 * wrapWidth, 480);
    m_message->setText(TextThatFits(text, m_message->font(), BoxWrap::Words, wrapWidth,
                                    room.width() - 2 * sideMargin - kFrameLines * h,
                                    room.height() - 2 * topMargin - gap - buttonHeight - kFrameLines * h));
    const auto measure = [&](int width) {
        return metrics.boundingRect(QRect(0, 0, width, INT_MAX / 2),
                                    Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_message->text());
    };
    const int textWidth = measure(wrapWidth).width();
    // The label breaks its lines at its own width, which a long word makes wider than the wrap
    // width; lines that were apart at the wrap width may meet there. Its height is what it draws.
    const QRect drawn = measure(textWidth);
    const int textHeight = std::max(drawn.height(), h); // an empty text still keeps its line

    const int clientWidth = std::max(textWidth, buttonWidth) + 2 * sideMargin;
    const int buttonTop = topMargin + textHeight + gap;
    const int clientHeight = buttonTop + buttonHeight + topMargin;

    m_message->setGeometry(sideMargin, topMargin, textWidth, textHeight);
    m_ok->setGeometry((clientWidth - buttonWidth) / 2, buttonTop, buttonWidth, buttonHeight);
    setFixedSize(clientWidth, clientHeight);
}
