// Drag and drop onto the area (what is taken is said beside the handlers in text_area.h).
#include "widgets/event_failure.h"
#include "widgets/text_area/text_area.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

enum class DropKind { Refused, File, Text };

DropKind dropKindOf(const QDropEvent &event, bool readOnly, QString *file = nullptr)
{
    const QMimeData *mime = event.mimeData();
    if (readOnly || !mime || !(event.possibleActions() & Qt::CopyAction))
        return DropKind::Refused;
    QStringList files;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    if (files.size() == 1) {
        if (file)
            *file = files.constFirst();
        return DropKind::File;
    }
    if (!files.isEmpty())
        return DropKind::Refused; // which of them would be meant?
    return mime->hasFormat(QString::fromLatin1(TextArea::kBytesMimeType)) || mime->hasText()
        ? DropKind::Text
        : DropKind::Refused;
}

} // namespace

void TextArea::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void TextArea::dragMoveEvent(QDragMoveEvent *event)
{
    if (dropKindOf(*event, m_readOnly) == DropKind::Refused) {
        event->ignore();
        return;
    }
    // Always a copy: a move would have the source delete what it gave.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TextArea::dropEvent(QDropEvent *event)
{
    QString file;
    const DropKind kind = dropKindOf(*event, m_readOnly, &file);
    if (kind == DropKind::Refused) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (kind == DropKind::File) {
        emit fileDropped(file);
        return;
    }
    DropEventOnFailure(OnFailure::Silent, [&] {
        m_model.setCaret(positionAt(event->position().toPoint()));
        insertFromMime(event->mimeData());
        caretMoved();
    });
}
