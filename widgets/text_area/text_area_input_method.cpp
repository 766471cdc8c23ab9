#include "widgets/text_area/text_area_input_method.h"

#include "frame/text_codec.h"
#include "widgets/event_failure.h"
#include "widgets/text_area/text_area_editor.h"
#include "widgets/text_area/text_area_edits.h"
#include "widgets/text_area/text_area_view.h"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QInputMethodEvent>
#include <QRect>

namespace {

// The most surrounding text handed to an input method, on each side of the caret.
constexpr TextModel::Pos kSurroundingLimit = 512;

} // namespace

void TextAreaInputMethod::event(QInputMethodEvent &event)
{
    if (m_area.edits().isReadOnly()) {
        event.ignore();
        return;
    }
    DropEventOnFailure(OnFailure::Beep, [&] {
        // A commit that failed has beeped already; the preedit text stays as it was.
        if (!m_area.edits().commitInput(event.replacementStart(), event.replacementLength(),
                                        FromQString(event.commitString())))
            return;
        m_preedit = event.preeditString();
        m_area.widget().viewport()->update();
    });
    event.accept();
}

QVariant TextAreaInputMethod::query(Qt::InputMethodQuery query) const
{
    const TextModel &model = m_area.model();
    const TextModel::Pos caret = model.caret();
    const std::size_t line = model.lineOf(caret);
    // The surrounding text is the caret's line, cut to a window around the caret.
    const TextModel::Pos from = std::max(model.lineStart(line), caret - kSurroundingLimit);
    const TextModel::Pos to = std::min(model.lineEnd(line), caret + kSurroundingLimit);
    const QSize caretSize(1, static_cast<int>(m_area.view().metrics().lineHeight()));
    const QPoint viewport = m_area.widget().viewport()->pos();
    switch (query) {
    case Qt::ImEnabled:
        return !m_area.edits().isReadOnly();
    case Qt::ImHints:
        return QVariant(static_cast<int>(Qt::ImhMultiLine | Qt::ImhNoPredictiveText));
    case Qt::ImCursorRectangle:
        return QRect(m_area.view().characterRect(caret).topLeft(), caretSize).translated(viewport);
    case Qt::ImAnchorRectangle:
        return QRect(m_area.view().characterRect(model.anchor()).topLeft(), caretSize).translated(viewport);
    case Qt::ImFont:
        return m_area.view().metrics().font();
    case Qt::ImCursorPosition:
        return static_cast<int>(caret - from);
    case Qt::ImAnchorPosition:
        return static_cast<int>(std::clamp(model.anchor(), from, to) - from);
    case Qt::ImSurroundingText:
        return ToQString(model.slice(from, to));
    case Qt::ImCurrentSelection:
        return ToQString(
            model.slice(std::max(from, model.selectionStart()), std::min(to, model.selectionEnd())));
    case Qt::ImMaximumTextLength:
        return QVariant(); // no limit of its own
    case Qt::ImTextBeforeCursor:
        return ToQString(model.slice(from, caret));
    case Qt::ImTextAfterCursor:
        return ToQString(model.slice(caret, to));
    case Qt::ImReadOnly:
        return m_area.edits().isReadOnly();
    default:
        // What a widget answers by itself.
        return m_area.widget().QAbstractScrollArea::inputMethodQuery(query);
    }
}
