#pragma once

#include "core/box_text.h"
#include "core/exception.h"
#include "core/scoped_override.h"

#include <exception>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QDialog>
#include <QObject>

// The two ways of telling the user something, and the guard that routes a failure to the error
// box. They are one unit because they call each other: a failure while copying the error box's
// text shows another error box. Texts are Windows-1252 bytes.

// The informational message box: modal, titled ApplicationTitle(), one "OK" button; returns when
// the user has dismissed it.
void ShowNotice(const std::string &text);

// The error box for a failure that ended a handler: the message with the final full-stop rule
// applied, the critical icon, titled ApplicationTitle(); returns when dismissed.
void ShowFailure(const std::string &message);

// Tests replace the modal boxes with a recorder so that no test waits on a modal loop. While a
// hook is set, ShowNotice and ShowFailure call it with the title and the text as shown (the
// failure's text with its full stop) instead of opening a box.
struct MessageBoxHooks
{
    std::function<void(const std::string &title, const std::string &text)> notice;
    std::function<void(const std::string &title, const std::string &text)> failure;
};

// Sets the hooks for as long as it lives; the ones before it return when it goes.
class ScopedMessageBoxHooks : public ScopedOverride<MessageBoxHooks>
{
public:
    explicit ScopedMessageBoxHooks(MessageBoxHooks hooks);
};

// Every handler runs under this guard: a failure that escapes it ends the handler and is shown in
// the error box, and the program goes on. No exception may unwind through Qt's own frames, so
// the guard catches everything.
// Gives the system back what the C library holds freed: a failure's message may quote a key of
// hundreds of megabytes, and the blocks of its copies would otherwise stay with the process once
// its box has closed.
void ReturnFreedMemory() noexcept;

template<typename Handler>
void RunGuarded(Handler &&handler) noexcept
{
    bool failed = true;
    try {
        try {
            std::forward<Handler>(handler)();
            failed = false;
        } catch (const Exception &failure) {
            ShowFailure(failure.message());
        } catch (const std::bad_alloc &) {
            ShowFailure("Out of memory");
        } catch (const std::exception &failure) {
            ShowFailure(failure.what());
        } catch (...) {
            ShowFailure("Unknown failure");
        }
    } catch (...) {
        // The error box itself failed (out of memory while showing it): nothing more can be
        // shown, and the exception must not reach Qt.
    }
    if (failed) // the failure and its texts are gone by now
        ReturnFreedMemory();
}

// connect() with the slot run under the guard.
template<typename Sender, typename Signal, typename Handler>
QMetaObject::Connection ConnectGuarded(const Sender *sender, Signal signal, const QObject *context,
                                       Handler handler)
{
    return QObject::connect(sender, signal, context,
                            [handler = std::move(handler)]() { RunGuarded(handler); });
}

class QFont;
class QLabel;
class QPushButton;

// How a box breaks its text into lines: at word boundaries only (a longer word runs on), or also
// inside a word that is wider than the line, as the desktop's standard box does.
enum class BoxWrap { Words, WordsOrAnywhere };

// What of `text` a box can show: its lines broken as `wrap` says at `wrapWidth` in `font`, the
// whole text when every line is at most `maxWidth` wide and all of them stand within `maxHeight`;
// otherwise it is cut where the box is full, at the first line too wide or the last line that
// still fits, and "..." stands at the cut on the same line. The work is bounded by what the box
// can show, not by the length of the text.
QString TextThatFits(const QString &text, const QFont &font, BoxWrap wrap, int wrapWidth, int maxWidth,
                     int maxHeight);
// The same for Windows-1252 bytes, of which only the part a box can show is turned into characters.
QString TextThatFits(std::string_view text, const QFont &font, BoxWrap wrap, int wrapWidth, int maxWidth,
                     int maxHeight);

// The informational message box behind ShowNotice: the title and a close box in its title bar, the
// text in one word-wrapped label "Message", one button "OK" that is both the default and the
// cancel button. Sized to its text and centred on a screen when it is built. Public so that tests
// can show it without a modal loop.
class NoticeBox : public QDialog
{
    Q_OBJECT

public:
    // `text` is Windows-1252 bytes, shown as it stands (never read as rich text).
    explicit NoticeBox(const std::string &text, QWidget *parent = nullptr);

    // Esc, the close box and Alt+F4 end the box exactly as "OK" does, so its caller cannot tell
    // them apart.
    void reject() override;

private:
    // Sizes the box to what it shows of `text`.
    void layOut(const std::string &text);

    QLabel *m_message;
    QPushButton *m_ok;
};
