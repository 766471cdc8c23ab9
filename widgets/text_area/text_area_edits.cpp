// The edits: the area's edit commands (typing, undo, redo, delete, the input method's commit),
// caret moves and the clipboard. A copy carries the exact bytes beside their text, a paste takes
// the bytes back when they are there; neither the selection nor a copy is turned into text until a
// program asks.
#include "widgets/text_area/text_area_edits.h"

#include "frame/text_codec.h"
#include "widgets/event_failure.h"
#include "widgets/text_area/text_area_editor.h"
#include "widgets/text_area/text_area_layout.h"
#include "widgets/text_area/text_area_mime.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

TextAreaEdits::TextAreaEdits(TextModel &model, const TextLayout &layout, const QObject &owner,
                             TextAreaEditsListener &listener)
    : m_model(model)
    , m_layout(layout)
    , m_owner(owner)
    , m_listener(listener)
{}

template<typename Change>
bool TextAreaEdits::edit(Change &&change)
{
    if (m_readOnly)
        return false;
    bool changed = false;
    if (!DropEventOnFailure(OnFailure::Beep, [&] { changed = change(); }))
        return false;
    m_goalX = -1;
    if (changed)
        m_listener.contentChanged(
            {m_model.lastChangeStart(), m_model.lastChangeRemoved(), m_model.lastChangeEnd(), false});
    else
        m_listener.caretMoved();
    return true;
}

template<typename Replace>
void TextAreaEdits::replace(std::optional<std::string_view> newText, Replace &&replaceWith)
{
    // The old text is worth a copy only for a listener that asks for it, and only then is the new
    // text, when it is known beforehand, compared here beside the model's own check. A copy that
    // cannot be had only leaves it out of the notice.
    std::string before;
    if (const Pos wanted = m_listener.replacedTextWanted();
        wanted > 0 && !(newText && m_model.equals(*newText))) {
        try {
            before = m_model.slice(0, std::min(m_model.size(), wanted));
        } catch (const std::bad_alloc &) {
            before.clear();
        }
    }
    if (!replaceWith())
        return;
    m_goalX = -1;
    m_listener.contentChanged({0, before, m_model.size(), true});
}

void TextAreaEdits::setText(std::string_view bytes)
{
    replace(bytes, [&] { return m_model.setText(bytes); });
}

void TextAreaEdits::takeText(TextStorage &&storage)
{
    replace(storage.view(), [&] { return m_model.takeText(std::move(storage)); });
}

void TextAreaEdits::takeText(IndexedText &&text)
{
    replace(text.view(), [&] { return m_model.takeText(std::move(text)); });
}

void TextAreaEdits::takeTransformOf(const TextModel &source, const ByteTransform &transform)
{
    replace(std::nullopt, [&] { return m_model.takeTransformOf(source, transform); });
}

// ---- the caret and the selection ----

void TextAreaEdits::moveCaret(Pos pos, bool extend)
{
    m_goalX = -1; // a move along the line sets the x that the next vertical move keeps
    m_model.setCaret(pos, extend);
    m_listener.caretMoved();
    if (extend)
        offerSelection();
}

void TextAreaEdits::moveLines(int lines, bool extend)
{
    const Pos caret = m_model.caret();
    if (m_goalX < 0)
        m_goalX = m_layout.xOf(caret);
    const auto line = static_cast<qint64>(m_model.lineOf(caret));
    const qint64 target = std::clamp<qint64>(line + lines, 0, static_cast<qint64>(m_model.lineCount()) - 1);
    m_model.setCaret(m_layout.positionInLine(static_cast<std::size_t>(target), m_goalX), extend);
    m_listener.caretMoved();
    if (extend)
        offerSelection();
}

void TextAreaEdits::select(Pos anchor, Pos caret)
{
    m_goalX = -1;
    m_model.select(anchor, caret);
    m_listener.caretMoved();
}

void TextAreaEdits::selectAll()
{
    m_goalX = -1;
    m_model.selectAll();
    m_listener.caretMoved();
    offerSelection();
}

QMimeData *TextAreaEdits::selectionOffer() const
{
    return new TextAreaMime(&m_owner, m_model, m_model.selectionStart(), m_model.selectionEnd());
}

void TextAreaEdits::offerSelection() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && m_model.hasSelection())
        clipboard->setMimeData(selectionOffer(), QClipboard::Selection);
}

void TextAreaEdits::endTypingRun()
{
    m_model.breakCoalescing();
}

// ---- edit commands ----

void TextAreaEdits::undo()
{
    edit([&] { return m_model.undo(); });
}

void TextAreaEdits::redo()
{
    edit([&] { return m_model.redo(); });
}

void TextAreaEdits::cut()
{
    if (!m_model.hasSelection())
        return;
    edit([&] {
        copy();
        return m_model.removeSelection();
    });
}

void TextAreaEdits::paste()
{
    insertFromMime(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
}

void TextAreaEdits::deleteSelection()
{
    edit([&] { return m_model.removeSelection(); });
}

void TextAreaEdits::replaceSelection(std::string_view bytes)
{
    edit([&] { return m_model.insert(bytes); });
}

void TextAreaEdits::insertTyped(const QString &text)
{
    if (text.isEmpty())
        return;
    const std::string bytes = FromQString(text);
    edit([&] { return m_model.insert(bytes, TextModel::EditKind::Typing); });
}

void TextAreaEdits::insertNewLine()
{
    edit([&] { return m_model.insert("\r\n", TextModel::EditKind::Typing); });
}

void TextAreaEdits::deleteBackward(bool word)
{
    edit([&] {
        if (word && !m_model.hasSelection())
            m_model.select(m_model.caret(), m_model.wordLeft(m_model.caret()));
        return m_model.deleteBackward();
    });
}

void TextAreaEdits::deleteForward(bool word)
{
    edit([&] {
        if (word && !m_model.hasSelection())
            m_model.select(m_model.caret(), m_model.wordRight(m_model.caret()));
        return m_model.deleteForward();
    });
}

bool TextAreaEdits::commitInput(qint64 start, qint64 length, std::string_view bytes)
{
    // Most input method events commit nothing (the preedit text changes): they change nothing.
    if (length <= 0 && start == 0 && bytes.empty() && !m_model.hasSelection())
        return true;
    return edit([&] {
        if (length > 0 || start != 0) {
            const Pos from = std::clamp<Pos>(m_model.caret() + start, 0, m_model.size());
            const Pos to = std::clamp<Pos>(from + length, from, m_model.size());
            m_model.select(from, to);
        }
        return (!bytes.empty() || m_model.hasSelection())
            && m_model.insert(bytes, TextModel::EditKind::Typing);
    });
}

bool TextAreaEdits::insertFromMime(const QMimeData *mime)
{
    const QString format = QString::fromLatin1(kTextAreaBytesMimeType);
    if (!mime || !(mime->hasFormat(format) || mime->hasText()))
        return false;
    bool inserted = false;
    // Reading the data, converting it and inserting it all need memory; any of them failing
    // inserts nothing.
    edit([&] {
        if (const auto *own = qobject_cast<const TextAreaMime *>(mime); own && own->copied()) {
            // The program's own copy: its snapshot, not bytes handed through Qt.
            inserted = m_model.insertSnapshot(*own->copied());
        } else if (mime->hasFormat(format)) {
            // The bytes go into the model as they are, no copy of them on the way.
            const QByteArray data = mime->data(format);
            inserted =
                m_model.insert(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
        } else {
            // Text from elsewhere: its line breaks become CR LF, as in a loaded file, as it is
            // converted. The bytes made here become the insertion's undo record.
            inserted = m_model.insertOwned(FromQStringWithCrLfBreaks(mime->text()));
        }
        return inserted;
    });
    return inserted;
}

bool TextAreaEdits::insertFromMimeAt(Pos pos, const QMimeData *mime)
{
    const Pos anchor = m_model.anchor();
    const Pos caret = m_model.caret();
    m_model.setCaret(pos);
    const bool inserted = insertFromMime(mime);
    if (!inserted)
        m_model.select(anchor, caret);
    m_listener.caretMoved();
    return inserted;
}

// ---- the clipboard ----

void TextAreaEdits::copy() const
{
    if (m_model.hasSelection())
        copyRange(m_model.selectionStart(), m_model.selectionEnd());
}

void TextAreaEdits::copyRange(Pos from, Pos to) const
{
    // The clipboard keeps what was copied through any later edit: a snapshot of the bytes, shared
    // with the model until an edit would write over them, no text made until a program asks.
    QGuiApplication::clipboard()->setMimeData(new TextAreaMime(m_model.snapshot(from, to)),
                                              QClipboard::Clipboard);
}
