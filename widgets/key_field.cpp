#include "widgets/key_field.h"

#include "widgets/event_failure.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {

// What the line edit keeps per character of its text: a paste of 10 MiB took 545 MiB with Qt 6.4
// (an undo step for every character, and the glyphs of the laid-out line), about 52 bytes each. An
// edit lays the line out anew while the old layout still lives, so twice that is asked for.
constexpr qsizetype kBytesPerCharacter = 104;

// Keys that change the text when the field takes them: typing and the editing commands.
bool editsText(const QKeyEvent &event)
{
    for (const QKeySequence::StandardKey edit :
         {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Cut, QKeySequence::Delete,
          QKeySequence::Backspace, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
          QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine}) {
        if (event.matches(edit))
            return true;
    }
    const QString text = event.text();
    return event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete
        || (!text.isEmpty() && text.front().isPrint());
}

} // namespace

KeyField::KeyField(QWidget *parent)
    : QLineEdit(parent)
{
    installAccessible();
    setAcceptDrops(false);
}

QString KeyField::firstLine(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\r' || text.at(i) == u'\n')
            return text.left(i);
    }
    return text;
}

namespace {

std::optional<std::uint64_t> &memoryLeftForTests()
{
    static std::optional<std::uint64_t> bytes;
    return bytes;
}

} // namespace

ScopedMemoryLeft::ScopedMemoryLeft(std::uint64_t bytes)
    : ScopedOverride(memoryLeftForTests(), bytes)
{}

std::uint64_t KeyField::memoryLeft() noexcept
{
    if (const auto bytes = memoryLeftForTests())
        return *bytes;
    // "MemAvailable:   21881176 kB"
    std::FILE *info = std::fopen("/proc/meminfo", "re");
    if (!info)
        return std::numeric_limits<std::uint64_t>::max();
    char line[128];
    unsigned long long kibibytes = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, info))
        found = std::sscanf(line, "MemAvailable: %llu kB", &kibibytes) == 1;
    std::fclose(info);
    return found ? kibibytes * 1024 : std::numeric_limits<std::uint64_t>::max();
}

bool KeyField::canHold(qsizetype length) noexcept
{
    if (length > std::numeric_limits<qsizetype>::max() / kBytesPerCharacter)
        return false;
    // Asked of the system before any of it is taken: the probe below succeeds for blocks far
    // larger than the memory there is, and the edit would then grow the process to gigabytes
    // before it failed.
    if (static_cast<std::uint64_t>(length * kBytesPerCharacter) > memoryLeft())
        return false;
    // Called through volatile pointers, so that the compiler cannot drop an allocation that is
    // freed unused. Untouched, the block costs no more than its address space.
    static void *(*volatile const allocate)(std::size_t) = std::malloc;
    static void (*volatile const release)(void *) = std::free;
    void *probe = allocate(static_cast<std::size_t>(length * kBytesPerCharacter));
    release(probe);
    return probe != nullptr;
}

void KeyField::paste()
{
    pasteFrom(QClipboard::Clipboard);
}

void KeyField::pasteFrom(QClipboard::Mode mode)
{
    if (isReadOnly())
        return;
    DropEventOnFailure(OnFailure::Beep, [&] {
        const QString line = firstLine(QGuiApplication::clipboard()->text(mode));
        if (line.isEmpty() && !hasSelectedText())
            return;
        if (!canHold(text().size() - selectedText().size() + line.size())) {
            QApplication::beep();
            return;
        }
        insert(line);
    });
}

void KeyField::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        paste();
        return;
    }
    if (!isReadOnly() && editsText(*event) && !canHold(text().size() + event->text().size())) {
        event->accept();
        QApplication::beep();
        return;
    }
    DropEventOnFailure(OnFailure::Beep, [&] { QLineEdit::keyPressEvent(event); });
}

void KeyField::mouseReleaseEvent(QMouseEvent *event)
{
    // A middle click pastes the selection where the press put the caret, as the line edit does.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()
        && !isReadOnly()) {
        event->accept();
        deselect();
        pasteFrom(QClipboard::Selection);
        return;
    }
    DropEventOnFailure(OnFailure::Silent, [&] { QLineEdit::mouseReleaseEvent(event); });
}

void KeyField::contextMenuEvent(QContextMenuEvent *event)
{
    DropEventOnFailure(OnFailure::Silent, [&] {
        QMenu *menu = createStandardContextMenu();
        if (!menu)
            return;
        // The menu's Paste goes the field's own way: its item is the one tied to the line edit's
        // paste, and it is named as the text areas name theirs.
        for (QAction *item : menu->actions()) {
            // Tied by name or by pointer, as the library's version has it.
            const bool byPointer = disconnect(item, &QAction::triggered, this, &QLineEdit::paste);
            const bool byName = disconnect(item, SIGNAL(triggered()), this, SLOT(paste()));
            if (byPointer || byName) {
                item->setObjectName(QStringLiteral("edit-paste"));
                connect(item, &QAction::triggered, this, &KeyField::paste);
            }
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    });
}

void KeyField::inputMethodEvent(QInputMethodEvent *event)
{
    if (!isReadOnly() && !event->commitString().isEmpty()
        && !canHold(text().size() + event->commitString().size())) {
        event->accept();
        QApplication::beep();
        return;
    }
    DropEventOnFailure(OnFailure::Beep, [&] { QLineEdit::inputMethodEvent(event); });
}

void KeyField::dragEnterEvent(QDragEnterEvent *event)
{
    event->ignore();
}

void KeyField::dragMoveEvent(QDragMoveEvent *event)
{
    event->ignore();
}

void KeyField::dropEvent(QDropEvent *event)
{
    event->ignore();
}
