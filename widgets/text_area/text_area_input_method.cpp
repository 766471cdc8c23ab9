// The input method: its composed text is typed, its preedit text shown at the caret, and its
// questions about the text around the caret answered.
#include "frame/text_codec.h"
#include "widgets/event_failure.h"
#include "widgets/text_area/text_area.h"

#include <algorithm>

#include <QInputMethodEvent>

namespace {

// The most surrounding text handed to an input method, on each side of the caret.
constexpr TextModel::Pos kSurroundingLimit = 512;

} // namespace

void TextArea::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    DropEventOnFailure(OnFailure::Beep, [&] {
        bool changed = false;
        if (event->replacementLength() > 0 || event->replacementStart() != 0) {
            const Pos from = std::clamp<Pos>(m_model.caret() + event->replacementStart(), 0, m_model.size());
            const Pos to = std::clamp<Pos>(from + event->replacementLength(), from, m_model.size());
            m_model.select(from, to);
        }
        if (!event->commitString().isEmpty() || m_model.hasSelection())
            changed = m_model.insert(FromQString(event->commitString()), TextModel::EditKind::Typing);
        const QString &preedit = event->preeditString();
        if (changed)
            afterEdit(true);
        m_preedit = preedit;
        viewport()->update();
    });
    event->accept();
}

QVariant TextArea::inputMethodQuery(Qt::InputMethodQuery query) const
{
    QVariant answer;
    DropEventOnFailure(OnFailure::Silent, [&] { answer = answerInputMethod(query); });
    return answer;
}

QVariant TextArea::answerInputMethod(Qt::InputMethodQuery query) const
{
    const Pos caret = m_model.caret();
    const std::size_t line = m_model.lineOf(caret);
    // The surrounding text is the caret's line, cut to a window around the caret.
    const Pos from = std::max(m_model.lineStart(line), caret - kSurroundingLimit);
    const Pos to = std::min(m_model.lineEnd(line), caret + kSurroundingLimit);
    const QSize caretSize(1, static_cast<int>(m_layout.metrics().lineHeight()));
    switch (query) {
    case Qt::ImEnabled:
        return !m_readOnly;
    case Qt::ImHints:
        return QVariant(static_cast<int>(Qt::ImhMultiLine | Qt::ImhNoPredictiveText));
    case Qt::ImCursorRectangle:
        return QRect(characterRect(caret).topLeft(), caretSize).translated(viewport()->pos());
    case Qt::ImAnchorRectangle:
        return QRect(characterRect(m_model.anchor()).topLeft(), caretSize).translated(viewport()->pos());
    case Qt::ImFont:
        return m_layout.metrics().font();
    case Qt::ImCursorPosition:
        return static_cast<int>(caret - from);
    case Qt::ImAnchorPosition:
        return static_cast<int>(std::clamp(m_model.anchor(), from, to) - from);
    case Qt::ImSurroundingText:
        return ToQString(m_model.slice(from, to));
    case Qt::ImCurrentSelection:
        return ToQString(
            m_model.slice(std::max(from, m_model.selectionStart()), std::min(to, m_model.selectionEnd())));
    case Qt::ImMaximumTextLength:
        return QVariant(); // no limit of its own
    case Qt::ImTextBeforeCursor:
        return ToQString(m_model.slice(from, caret));
    case Qt::ImTextAfterCursor:
        return ToQString(m_model.slice(caret, to));
    case Qt::ImReadOnly:
        return m_readOnly;
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}
