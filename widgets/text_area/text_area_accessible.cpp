// The accessible interface of TextArea: text and editable text.

#include "frame/text_codec.h"
#include "platform/accessible_text_ranges.h"
#include "widgets/accessible_editable_text.h"
#include "widgets/accessible_text_units.h"
#include "widgets/text_area/text_area.h"

#include <algorithm>
#include <climits>

namespace {

using Pos = TextArea::Pos;

int clampToInt(Pos pos)
{
    return static_cast<int>(std::clamp<Pos>(pos, 0, INT_MAX));
}

// The accessibility bus cannot carry a 0 character: a reply or an event would end at the first
// one. A screen reader gets this visible stand-in instead, one character for one byte, so that
// offsets stay those of the bytes.
constexpr char16_t kZeroStandIn = u'\u2400'; // SYMBOL FOR NULL

QString withZeroStandIns(QString text)
{
    text.replace(QChar(u'\0'), QChar(kZeroStandIn));
    return text;
}

// The bytes [from, to) of the model as characters, at most kAccessibleTextLimit of them.
QString boundedText(const TextModel &model, Pos from, Pos to)
{
    from = std::clamp<Pos>(from, 0, model.size());
    to = std::clamp<Pos>(to, from, std::min(model.size(), from + kAccessibleTextLimit));
    const auto [first, second] = model.pieces(from, to);
    return withZeroStandIns(ToQString(first, second));
}

} // namespace

class TextAreaAccessible : public AccessibleEditableText, public AccessibleTextRanges
{
public:
    explicit TextAreaAccessible(TextArea *area)
        : AccessibleEditableText(area)
    {}

    TextArea *area() const { return static_cast<TextArea *>(widget()); }
    const TextModel &model() const { return area()->model(); }

private:
    using Pos = TextArea::Pos;

public:
    QAccessible::State state() const override
    {
        QAccessible::State s = AccessibleEditableText::state();
        s.multiLine = true;
        return s;
    }

    // QAccessibleTextInterface
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index == 0 && model().hasSelection()) {
            *start = clampToInt(model().selectionStart());
            *end = clampToInt(model().selectionEnd());
        }
    }
    int selectionCount() const override { return model().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { area()->edits().select(start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            area()->edits().select(model().caret(), model().caret());
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            area()->edits().select(start, end);
    }
    int cursorPosition() const override { return clampToInt(model().caret()); }
    void setCursorPosition(int position) override { area()->edits().select(position, position); }
    // The whole text as the value stays the base's.
    using AccessibleEditableText::text;
    QString text(int start, int end) const override { return boundedText(model(), start, end); }

    // The library's own versions of these take the whole text first; these look only around the
    // offset, so that they cost the same in a short and a long text and answer past the limit.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        const auto [from, to] = unitAt(offset, type);
        *start = clampToInt(from);
        *end = clampToInt(to);
        return boundedText(model(), from, to);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *start,
                             int *end) const override
    {
        const Pos current = unitAt(offset, type).first;
        if (current <= 0 || type == QAccessible::NoBoundary) {
            *start = *end = -1;
            return {};
        }
        return textAtOffset(clampToInt(current - 1), type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *start,
                            int *end) const override
    {
        const Pos current = unitAt(offset, type).second;
        if (current >= model().size() || type == QAccessible::NoBoundary) {
            *start = *end = -1;
            return {};
        }
        return textAtOffset(clampToInt(current), type, start, end);
    }
    int characterCount() const override { return clampToInt(model().size()); }
    QRect characterRect(int offset) const override;
    QRect rangeRect(int start, int end) const override
    {
        return area()->view().rangeRect(start, end).translated(area()->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    void copyRange(int start, int end) const override { area()->edits().copyRange(start, end); }
    int offsetAtPoint(const QPoint &point) const override
    {
        return clampToInt(area()->view().positionAt(area()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int start, int end) override
    {
        area()->edits().select(end, start);
        area()->view().ensureCaretVisible();
    }
    QString attributes(int offset, int *start, int *end) const override
    {
        // The text has no attributes: each line is a run, so that a screen reader that reads a
        // line run by run reads it whole.
        const auto [from, to] = unitAt(offset, QAccessible::LineBoundary);
        *start = clampToInt(from);
        *end = clampToInt(to);
        return {};
    }

    // The unit of the given kind that holds offset: a character (a CR LF pair is one), a line
    // with its break (lines are never wrapped, so a paragraph is a line), a word or sentence with
    // what follows it up to the next one, or the whole text.
    std::pair<Pos, Pos> unitAt(int offset, QAccessible::TextBoundaryType type) const
    {
        const TextModel &m = model();
        const Pos pos = std::clamp<Pos>(offset, 0, m.size());
        switch (type) {
        case QAccessible::CharBoundary:
            return {pos, m.nextPosition(pos)};
        case QAccessible::LineBoundary:
        case QAccessible::ParagraphBoundary: {
            const std::size_t line = m.lineOf(pos);
            return {m.lineStart(line), line + 1 < m.lineCount() ? m.lineStart(line + 1) : m.size()};
        }
        case QAccessible::WordBoundary:
        case QAccessible::SentenceBoundary: {
            const Pos from = std::max<Pos>(0, pos - kAccessibleUnitWindow);
            const Pos to = std::min(m.size(), pos + kAccessibleUnitWindow);
            const auto [start, end] = AccessibleUnitAround(boundedText(m, from, to), pos - from, type);
            return {from + start, from + end};
        }
        case QAccessible::NoBoundary:
            break;
        }
        return {0, m.size()};
    }

    // QAccessibleEditableTextInterface
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString &text) override
    {
        if (area()->edits().isReadOnly())
            return;
        area()->edits().select(start, end);
        // What a screen reader was given as the stand-in for a 0 byte goes back as that byte.
        QString bytes = text;
        bytes.replace(QChar(kZeroStandIn), QChar(u'\0'));
        area()->edits().replaceSelection(FromQString(bytes));
    }

protected:
    bool isReadOnly() const override { return area()->edits().isReadOnly(); }

private:
    // Where the last sweep of characterRect calls stands (see characterRect).
    struct Sweep
    {
        Pos pos = -1;
        Pos steps = 0; // offsets asked one after the other so far
        std::size_t line = 0; // the line of pos, which ends at lineEnd
        Pos lineEnd = -1;
        qreal x = 0; // the x of pos in its line
        Pos size = -1; // the size of the text it was made in: an edit ends the sweep
    };
    mutable Sweep m_sweep;
};

QRect TextAreaAccessible::characterRect(int offset) const
{
    // The bridge gives a range's extents as the union of the rectangles of every offset in it,
    // asked one after the other, and the union of an empty rectangle adds nothing. A sweep gets
    // the rectangles of its first kAccessibleTextLimit offsets, the rest empty ones at the cost of
    // one comparison each; any other offset, or one after an edit, starts a sweep anew. A step
    // within a line goes on from the x of the offset before: one character's advance per offset.
    if (offset == m_sweep.pos + 1 && m_sweep.steps >= kAccessibleTextLimit) {
        m_sweep.pos = offset; // the sweep's tail: nothing more is laid out for it
        return {};
    }
    const TextModel &m = model();
    const Pos pos = std::clamp<Pos>(offset, 0, m.size());
    const bool stepping = pos == m_sweep.pos + 1 && m.size() == m_sweep.size;
    m_sweep.steps = stepping ? m_sweep.steps + 1 : 0;
    if (m_sweep.steps >= kAccessibleTextLimit) {
        m_sweep.pos = pos;
        return {};
    }
    if (stepping && pos <= m_sweep.lineEnd) {
        m_sweep.x = area()->view().metrics().next(m_sweep.x, m.at(m_sweep.pos));
    } else {
        m_sweep.line = m.lineOf(pos);
        m_sweep.lineEnd = m.lineEnd(m_sweep.line);
        m_sweep.x = area()->view().layout().xOf(pos);
    }
    m_sweep.pos = pos;
    m_sweep.size = m.size();
    const QRect r = area()->view().characterRect(pos, m_sweep.line, m_sweep.x);
    return r.translated(area()->viewport()->mapToGlobal(QPoint(0, 0)));
}

namespace {

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TextArea") && object && object->isWidgetType())
        return new TextAreaAccessible(static_cast<TextArea *>(object));
    return nullptr;
}

} // namespace

void TextArea::reportTextUpdate(const TextChange &change) noexcept
{
    try {
        const std::string_view removed = change.removed;
        QAccessibleTextUpdateEvent event(
            this, clampToInt(change.start),
            withZeroStandIns(
                ToQString(removed.substr(0, std::min<std::size_t>(removed.size(), kAccessibleTextLimit)))),
            boundedText(model(), change.start, change.insertedEnd));
        QAccessible::updateAccessibility(&event);
    } catch (...) {
        // Out of memory for the event's texts: the screen reader asks again when it needs them.
    }
}

void TextArea::installAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        InstallAccessibleTextRanges();
        return true;
    }();
    (void)installed;
}
