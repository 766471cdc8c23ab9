// The area's edit commands (typing, undo, redo, delete, select all) and the clipboard: a copy
// carries the exact bytes beside their text, a paste takes the bytes back when they are there.
#include "core/line_breaks.h"
#include "frame/text_codec.h"
#include "widgets/event_failure.h"
#include "widgets/text_area/text_area.h"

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

QMimeData *TextArea::mimeForSelection() const
{
    const std::string bytes = m_model.selectedText();
    auto *mime = new QMimeData;
    mime->setText(ToQString(bytes));
    mime->setData(QString::fromLatin1(kBytesMimeType),
                  QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return mime;
}

void TextArea::insertFromMime(const QMimeData *mime)
{
    if (m_readOnly || !mime)
        return;
    std::string bytes;
    const QString format = QString::fromLatin1(kBytesMimeType);
    if (mime->hasFormat(format)) {
        const QByteArray data = mime->data(format);
        bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
    } else if (mime->hasText()) {
        // Text from elsewhere: its line breaks become CR LF, as in a loaded file.
        bytes = NormalizeLineBreaks(FromQString(mime->text()));
    } else {
        return;
    }
    DropEventOnFailure(OnFailure::Beep, [&] { afterEdit(m_model.insert(bytes)); });
}

void TextArea::updatePrimarySelection() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && m_model.hasSelection())
        clipboard->setMimeData(mimeForSelection(), QClipboard::Selection);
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
        QGuiApplication::clipboard()->setMimeData(mimeForSelection(), QClipboard::Clipboard);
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
