#include "gui_support/message_boxes.h"

#include "core/windows1252.h"
#include "gui_support/application_title.h"
#include "gui_support/box_support.h"
#include "gui_support/notice_box.h"
#include "gui_support/window_manager.h"

#include <utility>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>

namespace {

MessageBoxHooks &hooks()
{
    static MessageBoxHooks value;
    return value;
}

QString onScreen(const std::string &bytes)
{
    return QString::fromStdU16String(cp1252::decode(bytes));
}

// The desktop's standard critical box, moved to the middle of the screen that shows the window
// active when it opened instead of over that window.
class FailureBox : public QMessageBox
{
public:
    FailureBox(const std::string &text, QWidget *parent)
        : QMessageBox(QMessageBox::Critical, onScreen(ApplicationTitle()), onScreen(text), QMessageBox::Ok,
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
        if (m_screen && !m_placed) {
            m_placed = true;
            const QRect area = m_screen->geometry();
            PlaceFrame(*this, [area](QSize outer) { return CentredTopLeft(area, outer); });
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

    const QPointer<QWidget> previousWindow = QApplication::activeWindow();
    const QPointer<QWidget> previousFocus = QApplication::focusWidget();
    {
        FailureBox box(text, previousWindow);
        new BoxCopyShortcut(&box, ApplicationTitle(), text, {"OK"});
        box.exec();
    }
    if (previousWindow) {
        previousWindow->activateWindow();
        if (previousFocus && previousFocus->window() == previousWindow)
            previousFocus->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void SetMessageBoxHooks(MessageBoxHooks hooks_)
{
    hooks() = std::move(hooks_);
}

void ClearMessageBoxHooks()
{
    hooks() = {};
}
