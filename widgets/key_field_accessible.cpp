// The accessible interface of KeyField: text and editable text by the field's own rules. A text
// set or inserted by a screen reader is taken up to its first line break, as a paste is; a reply
// is bounded as the text areas' are; words and sentences are the units a screen reader expects.

#include "widgets/accessible_editable_text.h"
#include "widgets/accessible_text_units.h"
#include "widgets/event_failure.h"
#include "widgets/key_field.h"

#include <algorithm>
#include <tuple>

namespace {

class KeyFieldAccessible : public AccessibleEditableText
{
public:
    explicit KeyFieldAccessible(KeyField *field)
        : AccessibleEditableText(field)
    {}

    KeyField *field() const { return static_cast<KeyField *>(widget()); }

    // QAccessibleTextInterface
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index == 0 && field()->hasSelectedText()) {
            *start = field()->selectionStart();
            *end = field()->selectionEnd();
        }
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            field()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
        start = clamped(start);
        end = clamped(end);
        field()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(clamped(position)); }
    int characterCount() const override { return static_cast<int>(field()->text().size()); }

    // The whole text as the value stays the base's.
    using AccessibleEditableText::text;
    // At most kAccessibleTextLimit characters from start on.
    QString text(int start, int end) const override
    {
        start = clamped(start);
        end = std::clamp(end, start, characterCount());
        return field()->text().mid(start, std::min<qsizetype>(end - start, kAccessibleTextLimit));
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        std::tie(*start, *end) = unitAt(offset, type);
        return text(*start, *end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *start,
                             int *end) const override
    {
        const int current = unitAt(offset, type).first;
        if (current <= 0 || type == QAccessible::NoBoundary) {
            *start = *end = -1;
            return {};
        }
        return textAtOffset(current - 1, type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *start,
                            int *end) const override
    {
        const int current = unitAt(offset, type).second;
        if (current >= characterCount() || type == QAccessible::NoBoundary) {
            *start = *end = -1;
            return {};
        }
        return textAtOffset(current, type, start, end);
    }

    // The field measures from the characters it shows, whatever the length of its text.
    QRect characterRect(int offset) const override
    {
        const QRect rect = field()->characterRectangle(clamped(offset));
        return QRect(field()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return field()->cursorPositionAt(field()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int end) override
    {
        field()->setCursorPosition(clamped(end));
        field()->setCursorPosition(clamped(start));
    }
    QString attributes(int /*offset*/, int *start, int *end) const override
    {
        // No attributes: the one line is one run, whatever the offset.
        *start = 0;
        *end = characterCount();
        return {};
    }

    // QAccessibleEditableTextInterface
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    // The range in place of the text's first line, as a paste puts it; refused with a beep when
    // the field could not hold the result.
    void replaceText(int start, int end, const QString &text) override
    {
        if (field()->isReadOnly())
            return;
        start = clamped(start);
        end = std::clamp(end, start, characterCount());
        DropEventOnFailure(OnFailure::Beep, [&] {
            const QString line = KeyField::firstLine(text);
            if (!KeyField::canHold(characterCount() - (end - start) + line.size())) {
                QApplication::beep();
                return;
            }
            if (start == end) {
                field()->deselect();
                field()->setCursorPosition(start);
            } else {
                field()->setSelection(start, end - start);
            }
            field()->insert(line);
        });
    }

protected:
    bool isReadOnly() const override { return field()->isReadOnly(); }

private:
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }

    // A character, the whole line (the field holds one), a word or sentence with what follows it.
    std::pair<int, int> unitAt(int offset, QAccessible::TextBoundaryType type) const
    {
        const int count = characterCount();
        const int pos = clamped(offset);
        switch (type) {
        case QAccessible::CharBoundary:
            return {pos, std::min(pos + 1, count)};
        case QAccessible::WordBoundary:
        case QAccessible::SentenceBoundary: {
            const int from = static_cast<int>(std::max<qsizetype>(0, pos - kAccessibleUnitWindow));
            const int to = static_cast<int>(std::min<qsizetype>(count, pos + kAccessibleUnitWindow));
            const auto [start, end] =
                AccessibleUnitAround(QStringView(field()->text()).mid(from, to - from), pos - from, type);
            return {from + static_cast<int>(start), from + static_cast<int>(end)};
        }
        case QAccessible::LineBoundary:
        case QAccessible::ParagraphBoundary:
        case QAccessible::NoBoundary:
            break;
        }
        return {0, count};
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("KeyField") && object && object->isWidgetType())
        return new KeyFieldAccessible(static_cast<KeyField *>(object));
    return nullptr;
}

} // namespace

void KeyField::installAccessible()
{
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
}
