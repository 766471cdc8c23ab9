#include "frame/message_boxes.h"

#include "frame/application_title.h"
#include "frame/clipboard.h"
#include "frame/placement.h"
#include "frame/text_codec.h"
#include "platform/window_manager.h"

#include <algorithm>
#include <climits>
#include <utility>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace {

MessageBoxHooks &hooks()
{
    static MessageBoxHooks value;
    return value;
}

// Ctrl+C on one of our boxes: a beep and the box's block on the clipboard. Under the guard, so
// that a busy clipboard reaches the error box.
void addCopyShortcut(QWidget &box, const std::string &text)
{
    new BoxCopyShortcut(&box, [title = ApplicationTitle(), text] {
        RunGuarded([&] {
            QApplication::beep();
            PutTextOnClipboard(MessageBoxClipboardText(title, text, {"OK"}));
        });
    });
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
        : QMessageBox(QMessageBox::Critical, ToQString(ApplicationTitle()), ToQString(text), QMessageBox::Ok,
                      parent)
        , m_screen(ScreenForNewBox())
    {
        setObjectName("FailureBox");
        setTextFormat(Qt::PlainText);
        setWindowModality(Qt::ApplicationModal);
        new NormalStateKeeper(this);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        // The base fixes the box's size here; the window is made but not on the screen yet, so
        // placing it now shows no jump.
        QMessageBox::showEvent(event);
        ShowExactTitle(*this, windowTitle());
        if (!m_placed) {
            m_placed = true;
            CentreFrameOn(*this, m_screen);
        }
    }

private:
    QPointer<QScreen> m_screen;
    bool m_placed = false;
};

} // namespace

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
    const std::string text = WithFinalFullStop(message);
    if (const auto hook = hooks().failure) {
        hook(ApplicationTitle(), text);
        return;
    }

    // A button held down when its handler failed would otherwise keep the mouse.
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();

    QWidget *previousWindow = QApplication::activeWindow();
    const FocusReturn focusReturn(previousWindow);
    FailureBox box(text, previousWindow);
    addCopyShortcut(box, text);
    box.exec();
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
    m_message->setText(ToQString(text));

    m_ok->setObjectName("OK");
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    addCopyShortcut(*this, text);
    new NormalStateKeeper(this);

    layOut();
    ShowExactTitle(*this, windowTitle());
    ShowNoIcon(*this);
    m_ok->setFocus(Qt::OtherFocusReason);
}

void NoticeBox::reject()
{
    accept();
}

void NoticeBox::layOut()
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

    CentreFrameOn(*this, ScreenForNewBox());
}
