/*
 * A scrollable editing area for one-byte Windows-1252 text. Typing, input methods, the clipboard,
 * drops and undo become edits of m_model, after which afterEdit() updates the layout, scroll bars,
 * accessibility, caret and listeners, in that order. Replacing the whole text goes through
 * replaced() instead, and caret moves without an edit through caretMoved(). Painting and hit
 * testing read the scroll bars, the model and m_layout afresh, so a change of state needs only a
 * repaint request. An edit that is refused ends in a beep in runGuarded(), while quietly() drops
 * other failed event work in silence.
 */
#include "ui/text_area.h"

#include "core/exception.h"
#include "core/line_breaks.h"
#include "core/windows1252.h"
#include "ui/text_area_accessible.h"
#include "ui/text_area_painter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QUrl>

namespace {

// The most surrounding text handed to an input method, on each side of the caret.
constexpr TextModel::Pos kSurroundingLimit = 512;

// Each byte becomes exactly one QChar, so an offset into the result is also a byte offset from the
// start of the slice. answerInputMethod() relies on this when it reports caret positions next to
// the text.
QString toQString(std::string_view bytes)
{
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar *p = out.data();
    for (char c : bytes)
        *p++ = QChar(cp1252::toUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string fromQString(const QString &text)
{
    return cp1252::encode(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                              static_cast<std::size_t>(text.size())));
}

} // namespace

TextArea::TextArea(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_layout(m_model, font(), this)
{
    setObjectName(QStringLiteral("TextArea"));
    viewport()->setObjectName(QStringLiteral("TextAreaViewport"));
    // Both bars stay on, so the viewport does not change size as the text grows;
    // updateScrollBars() computes its ranges from that size and would otherwise have to run again.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // With key compression off, Qt does not merge several key presses into one event.
    setAttribute(Qt::WA_KeyCompression, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setAcceptDrops(true); // drag events reach a scroll area through its viewport
    installTextAreaAccessible();
    updateScrollBars();
}

TextArea::~TextArea() = default;

std::string TextArea::text() const
{
    return m_model.text();
}

void TextArea::setText(std::string_view bytes)
{
    // The old text has to be copied before the model changes, since replaced() runs when it is
    // already gone. Text equal to the present one needs no copy.
    std::string before = accessibleTextBefore(!m_model.equals(bytes));
    if (m_model.setText(bytes))
        replaced(before);
}

void TextArea::takeText(TextStorage &&storage)
{
    // The comparison has to come before the move, which gives the storage away.
    std::string before = accessibleTextBefore(!m_model.equals(storage.view()));
    if (m_model.takeText(std::move(storage)))
        replaced(before);
}

std::string TextArea::accessibleTextBefore(bool changing) const
{
    // A screen reader is told what went and what came; only then is (the start of) the old text
    // worth a copy. A copy that cannot be had only leaves it out of the event.
    if (!changing || !QAccessible::isActive())
        return {};
    try {
        return m_model.slice(0, std::min(m_model.size(), kAccessibleTextLimit));
    } catch (const std::bad_alloc &) {
        return {};
    }
}

// Runs once the model already holds the new text; before is the start of the old text, or empty
// when nobody listens. The composition, the remembered column and the scroll position belonged to
// the old text and are reset.
void TextArea::replaced(const std::string &before)
{
    m_preedit.clear();
    m_goalX = -1;
    try {
        m_layout.measureAll();
    } catch (const std::bad_alloc &) {
        // The text is already replaced, so running out of memory here must not fail the call: the
        // layout drops its checkpoints and the rest of the update goes on.
        m_layout.forgetCheckpoints();
    }
    // The scroll bars move without a repaint of their own: scrollContentsBy only asks for one, so
    // the replacement shows in a single paint.
    updateScrollBars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
    // The whole text counts as replaced: the change starts at 0 and ends at the new size.
    if (QAccessible::isActive())
        reportTextUpdate(*this, 0, before, m_model.size());
    restartBlink();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
    // Listeners are told last, so that they find the scroll bars and the caret already matching
    // the new text.
    emit textChanged();
}

void TextArea::setReadOnly(bool readOnly)
{
    // The flag stops edits made through the user's actions and replaceSelection(). setText() and
    // takeText() do not look at it, so a program can still fill a read-only area.
    m_readOnly = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
}

void TextArea::setSelection(Pos anchor, Pos caret)
{
    // Unlike selectAll() and caret moves that extend, this does not publish the selection as the
    // X11 primary selection.
    m_model.select(anchor, caret);
    caretMoved();
}

// ---- the view ----

void TextArea::contentChanged()
{
    // Has to follow a model edit before anything asks the layout for positions. It also drops the
    // composition text, so inputMethodEvent() stores its new one only after afterEdit().
    m_layout.contentChanged();
    m_preedit.clear();
}

int TextArea::visibleLines() const
{
    // Counts a line cut off at the bottom too, for painting: a viewport 305 high with lines of 15
    // shows 21 lines here but 20 in fullyVisibleLines().
    return static_cast<int>(std::ceil(viewport()->height() / m_layout.metrics().lineHeight()));
}

int TextArea::fullyVisibleLines() const
{
    // At least 1, even in a viewport lower than a line, so that paging and scrolling to the caret
    // still make progress.
    return std::max(1, static_cast<int>(viewport()->height() / m_layout.metrics().lineHeight()));
}

void TextArea::updateScrollBars()
{
    const auto lines = static_cast<qint64>(m_model.lineCount());
    QScrollBar *v = verticalScrollBar();
    // The vertical bar counts lines, not pixels: 100 lines with 20 fully visible give a range of 0
    // to 80, where 80 puts the last line at the bottom.
    v->setRange(0, static_cast<int>(std::clamp<qint64>(lines - fullyVisibleLines(), 0, INT_MAX)));
    v->setPageStep(fullyVisibleLines());
    v->setSingleStep(1);
    QScrollBar *h = horizontalScrollBar();
    const qreal content = m_layout.scrollWidth() + 2 * margin() + 1;
    const qreal range = std::ceil(content - viewport()->width());
    // The horizontal bar counts pixels. Stopping at half of INT_MAX leaves room to add the
    // viewport's width to the scroll value in int arithmetic.
    h->setRange(0, static_cast<int>(std::clamp<qreal>(range, 0, INT_MAX / 2)));
    h->setPageStep(std::max(1, viewport()->width()));
    h->setSingleStep(std::max(1, static_cast<int>(m_layout.metrics().averageWidth() * 2)));
}

QRect TextArea::characterRect(Pos pos) const
{
    pos = std::clamp<Pos>(pos, 0, m_model.size());
    const std::size_t line = m_model.lineOf(pos);
    const qreal x = m_layout.xOf(pos);
    // At the end of a line there is no character to measure, so right equals x and the width below
    // is raised to 1, which still gives the caret a rectangle.
    const qreal right = pos < m_model.lineEnd(line) ? m_layout.metrics().next(x, m_model.at(pos)) : x;
    const qreal top =
        (static_cast<qreal>(line) - verticalScrollBar()->value()) * m_layout.metrics().lineHeight();
    // Kept within int range for characters far outside the view.
    const qreal left = std::clamp<qreal>(margin() + x - horizontalScrollBar()->value(), -1e9, 1e9);
    return QRectF(left, std::clamp<qreal>(top, -1e9, 1e9), std::max<qreal>(1, right - x),
                  m_layout.metrics().lineHeight())
        .toAlignedRect();
}

TextArea::Pos TextArea::positionAt(QPoint point) const
{
    // Rounds down rather than towards zero, so a point above the view gives a negative row: with
    // lines of 15, y = -5 is row -1, the line before the first one shown. Dragging upwards depends
    // on this.
    const auto row = static_cast<qint64>(std::floor(point.y() / m_layout.metrics().lineHeight()));
    // Points above the first line or below the last are taken as being on that line, so the result
    // is a valid position in the text.
    const auto line = std::clamp<qint64>(verticalScrollBar()->value() + row, 0,
                                         static_cast<qint64>(m_model.lineCount()) - 1);
    const qreal x = point.x() - margin() + horizontalScrollBar()->value();
    return m_layout.positionInLine(static_cast<std::size_t>(line), x);
}

void TextArea::ensureCaretVisible()
{
    const Pos caret = m_model.caret();
    const auto line = static_cast<qint64>(m_model.lineOf(caret));
    QScrollBar *v = verticalScrollBar();
    if (line < v->value())
        v->setValue(static_cast<int>(line));
    else if (line >= v->value() + fullyVisibleLines())
        v->setValue(static_cast<int>(line - fullyVisibleLines() + 1));

    QScrollBar *h = horizontalScrollBar();
    const qreal x = m_layout.xOf(caret);
    const int width = viewport()->width() - 2 * margin() - 1;
    // Jump by a third of the width, as the classic edit control does, rather than pixel by pixel.
    if (x < h->value())
        h->setValue(static_cast<int>(std::max<qreal>(0, x - width / 3.0)));
    else if (x > h->value() + width) {
        // The range may still be too small for this line while the layout goes on measuring, and
        // setValue() would cut the value to it, so the maximum is raised first.
        if (h->maximum() < x)
            h->setMaximum(static_cast<int>(std::min<qreal>(x, INT_MAX / 2)));
        // The caret ends up two thirds across: with a width of 300 and x = 450 the bar goes to
        // 250, leaving the caret 200 from the left. On the other side it lands one third across,
        // or nearer at the start of the line.
        h->setValue(static_cast<int>(std::min<qreal>(x - width * 2 / 3.0, h->maximum())));
    }
}

void TextArea::paintEvent(QPaintEvent *)
{
    quietly([&] {
        QPainter painter(viewport());
        TextAreaPainter text(painter, palette(), m_model, m_layout);
        TextAreaPainter::View view;
        view.firstLine = verticalScrollBar()->value();
        view.lines = visibleLines();
        view.scrollX = horizontalScrollBar()->value();
        view.left = margin() - view.scrollX;
        view.width = viewport()->width();
        // Uses m_focusLook rather than hasFocus(), because the selection has to stay visible while
        // a popup menu holds the focus.
        view.showSelection = m_focusLook;
        text.paintLines(view);
        // Composition text is not in the model until it is committed, so it is painted separately
        // at the caret.
        if (!m_preedit.isEmpty())
            text.paintPreedit(characterRect(m_model.caret()), m_preedit);
        if (m_caretOn && hasFocus())
            text.paintCaret(characterRect(m_model.caret()));
    });
}

void TextArea::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TextArea::scrollContentsBy(int, int)
{
    // The offsets are not needed: paintEvent() takes the position from the scroll bars, so the
    // viewport is simply painted anew.
    viewport()->update();
}

void TextArea::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The order matters: the new font changes the widths, these have to be measured again, and
        // only then can the scroll ranges be computed from them.
        m_layout.setFont(font());
        m_layout.measureAll();
        updateScrollBars();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        viewport()->update();
    }
}

// ---- caret ----

void TextArea::restartBlink()
{
    // Starts with the caret shown, so it stays visible while it is being moved instead of
    // vanishing in the off half of a blink.
    m_caretOn = true;
    // The flash time covers one full cycle, on and off: 1000 ms toggles the caret every 500 ms.
    // With 0 or less the timer stops and the caret stays on without blinking.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blinkTimer.start(flash / 2, this);
    else
        m_blinkTimer.stop();
}

void TextArea::caretMoved()
{
    // Scrolling comes first, because the caret rectangle that an input method asks for after the
    // update below depends on the scroll bars.
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImCursorPosition
                                               | Qt::ImAnchorPosition | Qt::ImSurroundingText
                                               | Qt::ImCurrentSelection);
    if (QAccessible::isActive()) {
        // Accessibility events carry int offsets, so positions beyond INT_MAX are reported as
        // INT_MAX.
        QAccessibleTextCursorEvent event(this, static_cast<int>(std::min<Pos>(m_model.caret(), INT_MAX)));
        QAccessible::updateAccessibility(&event);
        if (m_model.hasSelection()) {
            QAccessibleTextSelectionEvent selection(
                this, static_cast<int>(std::min<Pos>(m_model.selectionStart(), INT_MAX)),
                static_cast<int>(std::min<Pos>(m_model.selectionEnd(), INT_MAX)));
            QAccessible::updateAccessibility(&selection);
        }
    }
}

// Takes the result of a model edit. When nothing changed, for example an undo with nothing to
// undo, the caret is still brought into view, but the layout stays as it is and no textChanged()
// goes out.
void TextArea::afterEdit(bool changed)
{
    if (changed) {
        contentChanged();
        updateScrollBars();
        if (QAccessible::isActive())
            reportTextUpdate(*this, m_model.lastChangeStart(), m_model.lastChangeRemoved(),
                             m_model.lastChangeEnd());
    }
    // A negative value means that no column is remembered, so the next vertical move starts from
    // the caret's new place.
    m_goalX = -1;
    caretMoved();
    if (changed)
        emit textChanged();
}

void TextArea::moveCaret(Pos pos, bool extend)
{
    m_model.setCaret(pos, extend);
    caretMoved();
    if (extend)
        updatePrimarySelection();
}

void TextArea::moveVertically(int lines, bool extend)
{
    const Pos caret = m_model.caret();
    // The x position is remembered over a run of vertical moves. Going from x = 200 through a line
    // only 50 wide and on to a long one, the caret returns to about 200 instead of staying at 50.
    if (m_goalX < 0)
        m_goalX = m_layout.xOf(caret);
    const auto line = static_cast<qint64>(m_model.lineOf(caret));
    // Moves past either end stop at the first or last line, so a page move near the end still
    // lands on a line.
    const qint64 target = std::clamp<qint64>(line + lines, 0, static_cast<qint64>(m_model.lineCount()) - 1);
    const qreal goal = m_goalX;
    m_model.setCaret(m_layout.positionInLine(static_cast<std::size_t>(target), goal), extend);
    caretMoved();
    m_goalX = goal;
    if (extend)
        updatePrimarySelection();
}

void TextArea::timerEvent(QTimerEvent *event)
{
    quietly([&] {
        if (event->timerId() == m_blinkTimer.timerId()) {
            m_caretOn = !m_caretOn;
            // Only the caret's rectangle is repainted, with a pixel to spare on each side, rather
            // than the whole view at each blink.
            viewport()->update(characterRect(m_model.caret()).adjusted(-1, 0, 1, 0));
            return;
        }
        if (m_layout.isMeasureTimer(event->timerId())) {
            // Measuring goes on in steps from a timer; the scroll width may change with each step,
            // so the bars follow it.
            m_layout.measureMore();
            updateScrollBars();
            return;
        }
        if (event->timerId() == m_dragTimer.timerId()) {
            // Auto-scroll while a drag-select holds the pointer outside the view.
            const QPoint p = m_dragPoint;
            // focusOutEvent() ends a drag without stopping this timer, so the next tick notices
            // and stops it here.
            if (!m_dragging || viewport()->rect().contains(p)) {
                m_dragTimer.stop();
                return;
            }
            // Limits how far outside the view the pointer counts, and so the speed: with lines of
            // 15, a pointer at y = -200 is taken as -15, which is row -1, and each tick scrolls up
            // by one line.
            const QPoint clamped(
                std::clamp(p.x(), -20, viewport()->width() + 20),
                std::clamp(p.y(), -static_cast<int>(m_layout.metrics().lineHeight()),
                           viewport()->height() + static_cast<int>(m_layout.metrics().lineHeight())));
            dragTo(clamped);
            return;
        }
        QAbstractScrollArea::timerEvent(event);
    });
}

void TextArea::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    m_focusLook = true;
    restartBlink();
    viewport()->update();
}

void TextArea::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // A popup (the edit menu) borrows the focus: the selection stays shown for it to act on.
    if (event->reason() != Qt::PopupFocusReason)
        m_focusLook = false;
    m_blinkTimer.stop();
    m_caretOn = false;
    m_dragging = false;
    m_model.breakCoalescing();
    viewport()->update();
}

// ---- editing ----

void TextArea::quietly(const std::function<void()> &action) const noexcept
{
    // Layout caches, clipboard copies and menus allocate; when memory runs out the event is
    // dropped rather than let the failure unwind through Qt.
    try {
        // As the function is noexcept, an exception not derived from std::exception would end the
        // program here.
        action();
    } catch (const std::exception &) {}
}

// For edits, where the user should notice a refusal: it beeps, while quietly() says nothing. Other
// kinds of exception pass through to the caller.
void TextArea::runGuarded(const std::function<void()> &action)
{
    // Nothing may unwind through Qt's event dispatch: an edit that would overflow the area or
    // exhaust memory is refused, and the area stays as it was.
    try {
        action();
    } catch (const Exception &) {
        QApplication::beep();
    } catch (const std::bad_alloc &) {
        QApplication::beep();
    }
}

void TextArea::insertTyped(const QString &text)
{
    if (m_readOnly || text.isEmpty())
        return;
    const std::string bytes = fromQString(text);
    // Marked as typing, unlike pasted text, so that the model can tell the two kinds of edit
    // apart.
    runGuarded([&] { afterEdit(m_model.insert(bytes, TextModel::EditKind::Typing)); });
}

// Offers the selection in two forms: Unicode text for other programs, and the exact bytes for
// insertFromMime(). The caller owns the result; the clipboard takes it over in setMimeData().
QMimeData *TextArea::mimeForSelection() const
{
    const std::string bytes = m_model.selectedText();
    auto *mime = new QMimeData;
    mime->setText(toQString(bytes));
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
    // The area's own format is tried first, so text copied from here comes back byte for byte,
    // with neither conversion nor a change of line breaks.
    if (mime->hasFormat(format)) {
        const QByteArray data = mime->data(format);
        // Assigned with its length, so zero bytes inside the data are kept.
        bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
    } else if (mime->hasText()) {
        // Text from elsewhere: its line breaks become CR LF, as in a loaded file.
        bytes = NormalizeLineBreaks(fromQString(mime->text()));
    } else {
        return;
    }
    runGuarded([&] { afterEdit(m_model.insert(bytes)); });
}

void TextArea::updatePrimarySelection() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Only some platforms, such as X11, have a primary selection. Losing the selection leaves the
    // last published one in place.
    if (clipboard->supportsSelection() && m_model.hasSelection())
        clipboard->setMimeData(mimeForSelection(), QClipboard::Selection);
}

void TextArea::replaceSelection(std::string_view bytes)
{
    if (!m_readOnly)
        runGuarded([&] { afterEdit(m_model.insert(bytes)); });
}

void TextArea::undo()
{
    if (!m_readOnly)
        runGuarded([&] { afterEdit(m_model.undo()); });
}

void TextArea::redo()
{
    if (!m_readOnly)
        runGuarded([&] { afterEdit(m_model.redo()); });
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
    // Copies before deleting; should the copy throw, the deletion is not reached and the text
    // stays.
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
        runGuarded([&] { afterEdit(m_model.removeSelection()); });
}

void TextArea::selectAll()
{
    m_model.selectAll();
    caretMoved();
    updatePrimarySelection();
}

void TextArea::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    runGuarded([&] {
        bool changed = false;
        // The input method may ask to replace text near the caret, counted from the caret: at
        // caret 10, a start of -3 and a length of 3 select 7 to 10, which the insertion below then
        // replaces.
        if (event->replacementLength() > 0 || event->replacementStart() != 0) {
            const Pos from = std::clamp<Pos>(m_model.caret() + event->replacementStart(), 0, m_model.size());
            const Pos to = std::clamp<Pos>(from + event->replacementLength(), from, m_model.size());
            m_model.select(from, to);
        }
        // An empty commit still has to reach the model when something is selected, since inserting
        // nothing over a selection removes it.
        if (!event->commitString().isEmpty() || m_model.hasSelection())
            changed = m_model.insert(fromQString(event->commitString()), TextModel::EditKind::Typing);
        const QString preedit = event->preeditString();
        // Has to come before the new composition text is stored, because afterEdit() clears
        // m_preedit through contentChanged().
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
    // When the answer cannot be built for lack of memory, the caller gets an invalid QVariant.
    quietly([&] { answer = answerInputMethod(query); });
    return answer;
}

QVariant TextArea::answerInputMethod(Qt::InputMethodQuery query) const
{
    const Pos caret = m_model.caret();
    const std::size_t line = m_model.lineOf(caret);
    // The surrounding text is the caret's line, cut to a window around the caret.
    const Pos from = std::max(m_model.lineStart(line), caret - kSurroundingLimit);
    // Positions reported below count from the start of this window. On a line from 0 to 2000 with
    // the caret at 1000, the window runs from 488 to 1512 and the cursor position is 512.
    const Pos to = std::min(m_model.lineEnd(line), caret + kSurroundingLimit);
    switch (query) {
    case Qt::ImEnabled:
        return !m_readOnly;
    case Qt::ImHints:
        return QVariant(static_cast<int>(Qt::ImhMultiLine | Qt::ImhNoPredictiveText));
    case Qt::ImCursorRectangle:
        // characterRect() works in viewport coordinates, while the answer is expected in those of
        // the whole widget, hence the shift by the viewport's position.
        return QRect(characterRect(caret).topLeft(),
                     QSize(1, static_cast<int>(m_layout.metrics().lineHeight())))
            .translated(viewport()->pos());
    case Qt::ImAnchorRectangle:
        return QRect(characterRect(m_model.anchor()).topLeft(),
                     QSize(1, static_cast<int>(m_layout.metrics().lineHeight())))
            .translated(viewport()->pos());
    case Qt::ImFont:
        return m_layout.metrics().font();
    case Qt::ImCursorPosition:
        return static_cast<int>(caret - from);
    case Qt::ImAnchorPosition:
        // The anchor may lie on another line; it is then reported at the nearer edge of the
        // window, to stay inside the surrounding text.
        return static_cast<int>(std::clamp(m_model.anchor(), from, to) - from);
    case Qt::ImSurroundingText:
        return toQString(m_model.slice(from, to));
    case Qt::ImCurrentSelection:
        return toQString(
            m_model.slice(std::max(from, m_model.selectionStart()), std::min(to, m_model.selectionEnd())));
    case Qt::ImMaximumTextLength:
        return QVariant(); // no limit of its own
    case Qt::ImTextBeforeCursor:
        return toQString(m_model.slice(from, caret));
    case Qt::ImTextAfterCursor:
        return toQString(m_model.slice(caret, to));
    case Qt::ImReadOnly:
        return m_readOnly;
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- mouse ----

void TextArea::mousePressEvent(QMouseEvent *event)
{
    quietly([&] {
        const QPoint p = event->position().toPoint();
        if (event->button() == Qt::LeftButton) {
            m_dragging = true;
            // A new press ends the word-by-word mode that an earlier double click left on.
            m_wordDrag = false;
            moveCaret(positionAt(p), event->modifiers() & Qt::ShiftModifier);
            event->accept();
            return;
        }
        if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
            // X11 primary selection: paste where clicked.
            m_model.setCaret(positionAt(p));
            insertFromMime(QGuiApplication::clipboard()->mimeData(QClipboard::Selection));
            // Called here as well because insertFromMime() does nothing in a read-only area or
            // with unusable data, yet the caret has moved to the click.
            caretMoved();
            event->accept();
            return;
        }
        QAbstractScrollArea::mousePressEvent(event);
    });
}

void TextArea::mouseMoveEvent(QMouseEvent *event)
{
    quietly([&] {
        if (!m_dragging || !(event->buttons() & Qt::LeftButton))
            return;
        const QPoint p = event->position().toPoint();
        m_dragPoint = p;
        dragTo(p);
        // A pointer held still outside the view sends no more move events, so a timer repeats the
        // drag every 50 ms from the last point seen.
        if (!viewport()->rect().contains(p) && !m_dragTimer.isActive())
            m_dragTimer.start(50, this);
    });
}

void TextArea::mouseReleaseEvent(QMouseEvent *event)
{
    quietly([&] {
        if (event->button() == Qt::LeftButton) {
            m_dragging = false;
            m_dragTimer.stop();
            // Dragging by words changes the selection without publishing it, so that is done once
            // the button is released.
            updatePrimarySelection();
        }
    });
}

void TextArea::dragTo(QPoint point)
{
    const Pos pos = positionAt(point);
    if (!m_wordDrag) {
        moveCaret(pos, true);
        return;
    }
    // Say a double click took the word from 4 to 7. Dragging back into a word from 0 to 3 selects
    // with the anchor at 7 and the caret at 0; dragging on into one from 8 to 13 selects 4 to 13.
    // The first word stays selected either way.
    const auto [from, to] = m_model.wordAt(pos);
    if (pos < m_wordFrom)
        m_model.select(m_wordTo, from);
    else
        m_model.select(m_wordFrom, std::max(to, m_wordTo));
    caretMoved();
}

void TextArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    quietly([&] {
        if (event->button() != Qt::LeftButton)
            return;
        const auto [from, to] = m_model.wordAt(positionAt(event->position().toPoint()));
        m_model.select(from, to);
        // Until the button is released, dragging extends the selection word by word.
        m_dragging = true;
        // Stays set after the release, but has no effect without m_dragging; the next left press
        // clears it.
        m_wordDrag = true;
        m_wordFrom = from;
        m_wordTo = to;
        caretMoved();
        updatePrimarySelection();
    });
}

void TextArea::wheelEvent(QWheelEvent *event)
{
    // Shift turns the wheel sideways.
    if ((event->modifiers() & Qt::ShiftModifier) && event->angleDelta().x() == 0) {
        QScrollBar *h = horizontalScrollBar();
        // One notch of a common wheel is 120, which makes 3 steps; turning it away from the user
        // scrolls to the left.
        const int steps = event->angleDelta().y() / 40;
        h->setValue(h->value() - steps * h->singleStep());
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

// ---- context menu ----

QMenu *TextArea::createStandardContextMenu()
{
    // The captions of Qt's own line edit menu, so they come translated with Qt's catalogue.
    auto tr = [](const char *text) {
        return QCoreApplication::translate("QLineEdit", text);
    };
    auto shortcut = [](QKeySequence::StandardKey key) {
        // The part after the tab is shown in the menu's shortcut column; it binds no key.
        const QString s = QKeySequence(key).toString(QKeySequence::NativeText);
        return s.isEmpty() ? QString() : QLatin1Char('\t') + s;
    };
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("TextAreaContextMenu"));
    // The states of the entries are taken once, when the menu is built, so each opening needs a
    // new menu.
    const bool editable = !m_readOnly;
    const bool selected = m_model.hasSelection();
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    const bool canPaste = mime && (mime->hasText() || mime->hasFormat(QString::fromLatin1(kBytesMimeType)));

    QAction *a = menu->addAction(tr("&Undo") + shortcut(QKeySequence::Undo), this, &TextArea::undo);
    a->setEnabled(editable && m_model.canUndo());
    // Object names do not change with the language, unlike the captions, so an entry can be found
    // by name.
    a->setObjectName(QStringLiteral("edit-undo"));
    a = menu->addAction(tr("&Redo") + shortcut(QKeySequence::Redo), this, &TextArea::redo);
    a->setEnabled(editable && m_model.canRedo());
    a->setObjectName(QStringLiteral("edit-redo"));
    menu->addSeparator();
    a = menu->addAction(tr("Cu&t") + shortcut(QKeySequence::Cut), this, &TextArea::cut);
    a->setEnabled(editable && selected);
    a->setObjectName(QStringLiteral("edit-cut"));
    a = menu->addAction(tr("&Copy") + shortcut(QKeySequence::Copy), this, &TextArea::copy);
    a->setEnabled(selected);
    a->setObjectName(QStringLiteral("edit-copy"));
    a = menu->addAction(tr("&Paste") + shortcut(QKeySequence::Paste), this, &TextArea::paste);
    a->setEnabled(editable && canPaste);
    a->setObjectName(QStringLiteral("edit-paste"));
    a = menu->addAction(tr("Delete"), this, &TextArea::deleteSelection);
    a->setEnabled(editable && selected);
    a->setObjectName(QStringLiteral("edit-delete"));
    menu->addSeparator();
    a = menu->addAction(tr("Select All") + shortcut(QKeySequence::SelectAll), this, &TextArea::selectAll);
    // Greyed out when the text is empty or already selected from end to end.
    a->setEnabled(m_model.size() > 0
                  && !(m_model.selectionStart() == 0 && m_model.selectionEnd() == m_model.size()));
    a->setObjectName(QStringLiteral("select-all"));
    return menu;
}

void TextArea::contextMenuEvent(QContextMenuEvent *event)
{
    quietly([&] {
        // Taking the focus turns m_focusLook on in focusInEvent(), so the selection the menu will
        // act on is painted.
        setFocus(Qt::PopupFocusReason);
        QMenu *menu = createStandardContextMenu();
        // popup() returns at once while the menu stays open, so the menu has to delete itself when
        // it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // From the keyboard (the menu key), the menu opens at the caret.
        const QPoint at = event->reason() == QContextMenuEvent::Keyboard
            ? viewport()->mapToGlobal(characterRect(m_model.caret()).bottomLeft())
            : event->globalPos();
        menu->popup(at);
        event->accept();
    });
}

// ---- drag and drop ----

TextArea::DropKind TextArea::dropKindOf(const QDropEvent &event, QString *file) const
{
    const QMimeData *mime = event.mimeData();
    if (m_readOnly || !mime || !(event.possibleActions() & Qt::CopyAction))
        return DropKind::Refused;
    QStringList files;
    for (const QUrl &url : mime->urls()) {
        // Web links are not counted as files, so dragging one falls through to the text check
        // below.
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    // A single file wins over any text offered along with it. The file argument is filled in only
    // for this case and may be null, as in dragMoveEvent().
    if (files.size() == 1) {
        if (file)
            *file = files.constFirst();
        return DropKind::File;
    }
    if (!files.isEmpty())
        return DropKind::Refused; // which of them would be meant?
    return mime->hasFormat(QString::fromLatin1(kBytesMimeType)) || mime->hasText() ? DropKind::Text
                                                                                   : DropKind::Refused;
}

void TextArea::dragEnterEvent(QDragEnterEvent *event)
{
    // Entering follows the same rule as moving, so the two cannot disagree about what is accepted.
    dragMoveEvent(event);
}

void TextArea::dragMoveEvent(QDragMoveEvent *event)
{
    if (dropKindOf(*event) == DropKind::Refused) {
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
    const DropKind kind = dropKindOf(*event, &file);
    if (kind == DropKind::Refused) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (kind == DropKind::File) {
        // The area only passes the path on and leaves its own text alone; opening the file is up
        // to whoever is connected.
        emit fileDropped(file);
        return;
    }
    quietly([&] {
        // The caret goes to the drop point first, because the insertion takes place at the caret.
        m_model.setCaret(positionAt(event->position().toPoint()));
        insertFromMime(event->mimeData());
        caretMoved();
    });
}
