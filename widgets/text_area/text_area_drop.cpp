#include "widgets/text_area/text_area_drop.h"

#include "widgets/event_failure.h"
#include "widgets/text_area/text_area_editor.h"
#include "widgets/text_area/text_area_edits.h"
#include "widgets/text_area/text_area_view.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPoint>
#include <QUrl>

namespace {

enum class DropKind { Refused, File, Text };

// The system's bytes of a local file's name, as its URL holds them percent-encoded: a name that is
// no UTF-8 keeps its bytes, which QUrl::toLocalFile would turn into replacement characters.
QByteArray nativeNameOf(const QUrl &url)
{
    QByteArray name = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // A file on a shared folder of another host, as toLocalFile names it.
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        name.prepend("//" + host.toUtf8());
    return name;
}

DropKind dropKindOf(const QDropEvent &event, bool readOnly, QByteArray *file = nullptr)
{
    const QMimeData *mime = event.mimeData();
    if (readOnly || !mime || !(event.possibleActions() & Qt::CopyAction))
        return DropKind::Refused;
    QByteArrayList files;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            files << nativeNameOf(url);
    }
    if (files.size() == 1) {
        if (file)
            *file = files.constFirst();
        return DropKind::File;
    }
    if (!files.isEmpty())
        return DropKind::Refused; // which of them would be meant?
    return mime->hasFormat(QString::fromLatin1(kTextAreaBytesMimeType)) || mime->hasText()
        ? DropKind::Text
        : DropKind::Refused;
}

} // namespace

void TextAreaDrops::dragMove(QDragMoveEvent &event) const
{
    if (dropKindOf(event, m_area.edits().isReadOnly()) == DropKind::Refused) {
        event.ignore();
        return;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
}

std::optional<QByteArray> TextAreaDrops::drop(QDropEvent &event) const
{
    QByteArray file;
    const DropKind kind = dropKindOf(event, m_area.edits().isReadOnly(), &file);
    if (kind == DropKind::Refused) {
        event.ignore();
        return std::nullopt;
    }
    if (kind == DropKind::File) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
        return file;
    }
    // The source hears what came of its text: accepted only once the text is in. Text that did not
    // arrive (a transfer from another program that broke off leaves none), or that the area cannot
    // hold, is refused.
    bool inserted = false;
    DropEventOnFailure(OnFailure::Silent, [&] {
        inserted = m_area.edits().insertFromMimeAt(m_area.view().positionAt(event.position().toPoint()),
                                                   event.mimeData());
    });
    if (!inserted) {
        // Ignored, and with no action: the desktop's drop protocol hands the source the action
        // as well as the flag, and a source that reads only the action would hear "copied".
        event.setDropAction(Qt::IgnoreAction);
        event.ignore();
        return std::nullopt;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return std::nullopt;
}
