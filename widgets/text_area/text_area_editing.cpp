// The area's edit commands (typing, undo, redo, delete, select all, the input method's commit) and
// the clipboard: a copy carries the exact bytes beside their text, a paste takes the bytes back
// when they are there. Neither the selection nor a copy is turned into text until a program asks.
#include "frame/text_codec.h"
#include "widgets/event_failure.h"
#include "widgets/text_area/text_area.h"
#include "widgets/text_area/text_area_mime.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void TextArea::insertTyped(const QString &text)
{
    if (m_readOnly || text.isEmpty())
        return;
    const std::string bytes = FromQString(text);
    DropEventOnFailure(OnFailure::Beep,
                       [&] { afterEdit(m_model.insert(bytes, TextModel::EditKind::Typing)); });
}

QMimeData *TextArea::mimeForRange(Pos from, Pos to) const
{
    // The clipboard keeps what was copied through any later edit, so the bytes are taken now: one
    // copy of them, no text made until a program asks for it.
    from = std::clamp<Pos>(from, 0, m_model.size());
    to = std::clamp<Pos>(to, from, m_model.size());
    return new TextAreaMime(CopyOfBytes(m_model, from, to));
}

bool TextArea::insertFromMime(const QMimeData *mime)
{
    const QString format = QString::fromLatin1(kBytesMimeType);
    if (m_readOnly || !mime || !(mime->hasFormat(format) || mime->hasText()))
        return false;
    bool inserted = false;
    // Reading the data, converting it and inserting it all need memory; any of them failing
    // inserts nothing.
    DropEventOnFailure(OnFailure::Beep, [&] {
        if (mime->hasFormat(format)) {
            // The bytes go into the model as they are, no copy of them on the way.
            const QByteArray data = mime->data(format);
            inserted =
                m_model.insert(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
        } else {
            // Text from elsewhere: its line breaks become CR LF, as in a loaded file, as it is
            // converted. The bytes made here become the insertion's undo record.
            inserted = m_model.insertOwned(FromQStringWithCrLfBreaks(mime->text()));
        }
        afterEdit(inserted);
    });
    return inserted;
}

bool TextArea::insertFromMimeAt(Pos pos, const QMimeData *mime)
{
    const Pos anchor = m_model.anchor();
    const Pos caret = m_model.caret();
    m_model.setCaret(pos);
    const bool inserted = insertFromMime(mime);
    if (!inserted)
        m_model.select(anchor, caret);
    caretMoved();
    return inserted;
}

void TextArea::insertNewLine()
{
    if (!m_readOnly)
        DropEventOnFailure(OnFailure::Beep,
                           [&] { afterEdit(m_model.insert("\r\n", TextModel::EditKind::Typing)); });
}

void TextArea::deleteBackward(bool word)
{
    if (m_readOnly)
        return;
    DropEventOnFailure(OnFailure::Beep, [&] {
        if (word && !m_model.hasSelection())
            m_model.select(m_model.caret(), m_model.wordLeft(m_model.caret()));
        afterEdit(m_model.deleteBackward());
    });
}

void TextArea::deleteForward(bool word)
{
    if (m_readOnly)
        return;
    DropEventOnFailure(OnFailure::Beep, [&] {
        if (word && !m_model.hasSelection())
            m_model.select(m_model.caret(), m_model.wordRight(m_model.caret()));
        afterEdit(m_model.deleteForward());
    });
}

void TextArea::commitInput(qint64 start, qint64 length, std::string_view bytes)
{
    if (length > 0 || start != 0) {
        const Pos from = std::clamp<Pos>(m_model.caret() + start, 0, m_model.size());
        const Pos to = std::clamp<Pos>(from + length, from, m_model.size());
        m_model.select(from, to);
    }
    if ((!bytes.empty() || m_model.hasSelection()) && m_model.insert(bytes, TextModel::EditKind::Typing))
        afterEdit(true);
}

QMimeData *TextArea::selectionOffer() const
{
    return new TextAreaMime(this, m_model, selectionStart(), selectionEnd());
}

void TextArea::updatePrimarySelection() const
{
    // Offered, not copied: a selection of any size costs what a caret move does, and its bytes are
    // read only when a program pastes them.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && m_model.hasSelection())
        clipboard->setMimeData(selectionOffer(), QClipboard::Selection);
}

void TextArea::replaceSelection(std::string_view bytes)
{
    if (!m_readOnly)
        DropEventOnFailure(OnFailure::Beep, [&] { afterEdit(m_model.insert(bytes)); });
}

void TextArea::undo()
{
    if (!m_readOnly)
        DropEventOnFailure(OnFailure::Beep, [&] { afterEdit(m_model.undo()); });
}

void TextArea::redo()
{
    if (!m_readOnly)
        DropEventOnFailure(OnFailure::Beep, [&] { afterEdit(m_model.redo()); });
}

void TextArea::copy() const
{
    if (m_model.hasSelection())
        copyRange(selectionStart(), selectionEnd());
}

void TextArea::copyRange(Pos from, Pos to) const
{
    QGuiApplication::clipboard()->setMimeData(mimeForRange(from, to), QClipboard::Clipboard);
}

void TextArea::cut()
{
    if (m_readOnly || !m_model.hasSelection())
        return;
    copy();
    deleteSelection();
}

void TextArea::paste()
{
    insertFromMime(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
}

void TextArea::deleteSelection()
{
    if (!m_readOnly)
        DropEventOnFailure(OnFailure::Beep, [&] { afterEdit(m_model.removeSelection()); });
}

void TextArea::selectAll()
{
    m_model.selectAll();
    caretMoved();
    updatePrimarySelection();
}
