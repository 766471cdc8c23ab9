// The area itself: its content, the view onto it (scroll range, caret and character rectangles),
// the caret's blink and focus, what every change of content or caret does, and the widget's events
// handed to the parts that take them. The area's edit commands and the clipboard are in
// text_area_editing.cpp, its accessible interface in text_area_accessible.cpp.
#include "widgets/text_area/text_area.h"

#include "widgets/event_failure.h"
#include "widgets/text_area/text_area_drop.h"
#include "widgets/text_area/text_area_keys.h"
#include "widgets/text_area/text_area_painter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include <QAccessible>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

TextArea::TextArea(QWidget *parent)
    : TextArea(TextModel::kDefaultCapacity, parent)
{}

TextArea::TextArea(Pos capacity, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_model(capacity)
    , m_layout(m_model, font(), this)
    , m_mouse(static_cast<TextAreaEditor &>(*this))
    , m_inputMethod(static_cast<TextAreaEditor &>(*this))
{
    setObjectName(QStringLiteral("TextArea"));
    viewport()->setObjectName(QStringLiteral("TextAreaViewport"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setAcceptDrops(true); // drag events reach a scroll area through its viewport
    installAccessible();
    updateScrollBars();
}

TextArea::~TextArea() = default;

std::string TextArea::text() const
{
    return m_model.text();
}

void TextArea::setText(std::string_view bytes)
{
    std::string before = accessibleTextBefore(bytes);
    if (m_model.setText(bytes))
        replaced(before);
}

void TextArea::takeText(TextStorage &&storage)
{
    std::string before = accessibleTextBefore(storage.view());
    if (m_model.takeText(std::move(storage)))
        replaced(before);
}

void TextArea::takeText(IndexedText &&text)
{
    std::string before = accessibleTextBefore(text.view());
    if (m_model.takeText(std::move(text)))
        replaced(before);
}

void TextArea::takeTransformOf(const TextArea &source, const ByteTransform &transform)
{
    takeText(source.m_model.transformed(transform));
}

std::string TextArea::accessibleTextBefore(std::string_view newText) const
{
    // A screen reader is told what went and what came; only then is (the start of) the old text
    // worth a copy, and only then is the new text compared here beside the model's own check. A
    // copy that cannot be had only leaves it out of the event.
    if (!QAccessible::isActive() || m_model.equals(newText))
        return {};
    try {
        return m_model.slice(0, std::min(m_model.size(), kAccessibleTextLimit));
    } catch (const std::bad_alloc &) {
        return {};
    }
}

void TextArea::replaced(const std::string &before)
{
    m_inputMethod.textChanged();
    m_goalX = -1;
    try {
        m_layout.measureAll();
    } catch (const std::bad_alloc &) {
        m_layout.forgetCheckpoints();
    }
    // The scroll bars move without a repaint of their own: scrollContentsBy only asks for one, so
    // the replacement shows in a single paint.
    updateScrollBars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
    if (QAccessible::isActive())
        reportTextUpdate(0, before, m_model.size());
    restartBlink();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
    emit textChanged();
}

void TextArea::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
}

void TextArea::setSelection(Pos anchor, Pos caret)
{
    m_model.select(anchor, caret);
    caretMoved();
}

// ---- the view ----

int TextArea::visibleLines() const
{
    return static_cast<int>(std::ceil(viewport()->height() / m_layout.metrics().lineHeight()));
}

int TextArea::fullyVisibleLines() const
{
    return std::max(1, static_cast<int>(viewport()->height() / m_layout.metrics().lineHeight()));
}

void TextArea::updateScrollBars()
{
    const auto lines = static_cast<qint64>(m_model.lineCount());
    QScrollBar *v = verticalScrollBar();
    v->setRange(0, static_cast<int>(std::clamp<qint64>(lines - fullyVisibleLines(), 0, INT_MAX)));
    v->setPageStep(fullyVisibleLines());
    v->setSingleStep(1);
    const qreal content = m_layout.scrollWidth() + 2 * margin() + 1;
    setHorizontalRange(std::ceil(content - viewport()->width()), 1);
}

qreal TextArea::scrollX() const
{
    return static_cast<qreal>(horizontalScrollBar()->value()) * m_scrollUnit;
}

void TextArea::setHorizontalRange(qreal pixels, int smallestUnit)
{
    QScrollBar *h = horizontalScrollBar();
    const qreal kept = scrollX();
    // A text holds at most 2^31 bytes, each a few dozen pixels at most: the unit stays small.
    constexpr qreal kMostUnits = INT_MAX / 2;
    int unit = smallestUnit;
    while (pixels / unit > kMostUnits && unit < (1 << 20))
        unit *= 2;
    const auto units = [&](qreal px) {
        return static_cast<int>(std::clamp<qreal>(std::ceil(px / unit), 0, kMostUnits));
    };
    const bool rescaled = unit != m_scrollUnit;
    m_scrollUnit = unit;
    h->setRange(0, units(pixels));
    h->setPageStep(std::max(1, units(viewport()->width())));
    h->setSingleStep(std::max(1, units(m_layout.metrics().averageWidth() * 2)));
    if (rescaled)
        setScrollX(kept);
}

void TextArea::setScrollX(qreal pixels)
{
    horizontalScrollBar()->setValue(static_cast<int>(
        std::clamp<qreal>(std::floor(pixels / m_scrollUnit), 0, horizontalScrollBar()->maximum())));
}

QRect TextArea::characterRect(Pos pos) const
{
    pos = std::clamp<Pos>(pos, 0, m_model.size());
    return characterRect(pos, m_model.lineOf(pos), m_layout.xOf(pos));
}

QRect TextArea::rangeRect(Pos first, Pos last) const
{
    if (last < first)
        return {};
    last = std::min(last, first + (kAccessibleTextLimit - 1));
    const Pos size = m_model.size();
    const Pos from = std::clamp<Pos>(first, 0, size);
    const Pos to = std::clamp<Pos>(last, 0, size);
    const ByteMetrics &metrics = m_layout.metrics();

    // Rows only grow along the range, and within a line x only grows: the union is the rectangle of
    // the first offset and of the last, widened to the leftmost offset (a line start, when the range
    // reaches one) and to the offset whose rectangle reaches furthest right. One walk finds them.
    // A line ends at a CR LF pair; both bytes of the pair, and the end of the text, have rectangles
    // one pixel wide at their x, the CR's advance counted into the LF's x.
    const auto [head, tail] = m_model.pieces(from, std::min(size, to + 2));
    const auto byteAt = [&head = head, &tail = tail, from](Pos pos) {
        const auto i = static_cast<std::size_t>(pos - from);
        return static_cast<unsigned char>(i < head.size() ? head[i] : tail[i - head.size()]);
    };
    const auto breakAt = [&](Pos pos) {
        return pos + 1 < size && byteAt(pos) == '\r' && byteAt(pos + 1) == '\n';
    };

    std::size_t line = m_model.lineOf(from);
    qreal x = m_layout.xOf(from);
    QRect united = characterRect(from, line, x);
    Pos reach = from;
    std::size_t reachLine = line;
    qreal reachX = x;
    qreal reachRight = -1;
    bool lineStartSeen = false;
    bool afterBreak = from > 0 && m_model.lineEnd(line) == from - 1; // `from` is the LF of a pair
    for (Pos pos = from;; ++pos) {
        const bool isBreak = breakAt(pos);
        const qreal right = isBreak || afterBreak || pos == size
            ? x + 1
            : x + std::max<qreal>(1, metrics.next(x, byteAt(pos)) - x);
        if (right > reachRight) {
            reachRight = right;
            reach = pos;
            reachLine = line;
            reachX = x;
        }
        if (pos == to)
            break;
        if (afterBreak) {
            ++line;
            x = 0;
            afterBreak = false;
            if (!lineStartSeen) // every line starts at the same x, the leftmost there is
                united |= characterRect(pos + 1, line, 0);
            lineStartSeen = true;
            continue;
        }
        afterBreak = isBreak;
        x = metrics.next(x, byteAt(pos));
    }
    united |= characterRect(reach, reachLine, reachX);
    return united | characterRect(to, line, x);
}

QRect TextArea::characterRect(Pos pos, std::size_t line, qreal x) const
{
    const ByteMetrics &metrics = m_layout.metrics();
    const qreal right = pos < m_model.lineEnd(line) ? metrics.next(x, m_model.at(pos)) : x;
    const qreal top = (static_cast<qreal>(line) - verticalScrollBar()->value()) * metrics.lineHeight();
    // Kept within int range for characters far outside the view.
    const qreal left = std::clamp<qreal>(margin() + x - scrollX(), -1e9, 1e9);
    return QRectF(left, std::clamp<qreal>(top, -1e9, 1e9), std::max<qreal>(1, right - x),
                  metrics.lineHeight())
        .toAlignedRect();
}

TextArea::Pos TextArea::positionAt(QPoint point) const
{
    const auto row = static_cast<qint64>(std::floor(point.y() / m_layout.metrics().lineHeight()));
    const auto line = std::clamp<qint64>(verticalScrollBar()->value() + row, 0,
                                         static_cast<qint64>(m_model.lineCount()) - 1);
    const qreal x = point.x() - margin() + scrollX();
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

    const qreal x = m_layout.xOf(caret);
    const int width = viewport()->width() - 2 * margin() - 1;
    const qreal scrolled = scrollX();
    // Jump by a third of the width, as the classic edit control does, rather than pixel by pixel.
    if (x < scrolled) {
        setScrollX(std::max<qreal>(0, x - width / 3.0));
    } else if (x > scrolled + width) {
        // The range ends where the widest line's end meets the right edge; a caret beyond that
        // (a long line whose width is not measured yet) widens it to just that far.
        const qreal reach = std::ceil(x - width);
        if (static_cast<qreal>(horizontalScrollBar()->maximum()) * m_scrollUnit < reach)
            setHorizontalRange(reach, m_scrollUnit);
        setScrollX(x - width * 2 / 3.0);
    }
}

void TextArea::paintEvent(QPaintEvent *)
{
    DropEventOnFailure(OnFailure::Silent, [&] {
        QPainter painter(viewport());
        TextAreaPainter text(painter, palette(), m_model, m_layout);
        TextAreaPainter::View view;
        view.firstLine = verticalScrollBar()->value();
        view.lines = visibleLines();
        view.scrollX = scrollX();
        view.left = margin() - view.scrollX;
        view.width = viewport()->width();
        view.showSelection = m_focusLook;
        text.paintLines(view);
        if (const QString &preedit = m_inputMethod.preedit(); !preedit.isEmpty())
            text.paintPreedit(characterRect(m_model.caret()), preedit);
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
    viewport()->update();
}

void TextArea::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_layout.setFont(font());
        m_layout.measureAll();
        updateScrollBars();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        viewport()->update();
    }
}

// ---- caret and focus ----

void TextArea::restartBlink()
{
    m_caretOn = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blinkTimer.start(flash / 2, this);
    else
        m_blinkTimer.stop();
}

void TextArea::caretMoved()
{
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImCursorPosition
                                               | Qt::ImAnchorPosition | Qt::ImSurroundingText
                                               | Qt::ImCurrentSelection);
    if (QAccessible::isActive())
        reportCaret();
}

void TextArea::reportCaret()
{
    QAccessibleTextCursorEvent event(this, static_cast<int>(std::min<Pos>(m_model.caret(), INT_MAX)));
    QAccessible::updateAccessibility(&event);
    if (m_model.hasSelection()) {
        QAccessibleTextSelectionEvent selection(
            this, static_cast<int>(std::min<Pos>(m_model.selectionStart(), INT_MAX)),
            static_cast<int>(std::min<Pos>(m_model.selectionEnd(), INT_MAX)));
        QAccessible::updateAccessibility(&selection);
    }
}

void TextArea::contentChanged()
{
    m_layout.contentChanged();
    m_inputMethod.textChanged();
}

void TextArea::afterEdit(bool changed)
{
    if (changed) {
        contentChanged();
        updateScrollBars();
        if (QAccessible::isActive())
            reportTextUpdate(m_model.lastChangeStart(), m_model.lastChangeRemoved(), m_model.lastChangeEnd());
    }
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

void TextArea::dropFile(const QByteArray &nativePath)
{
    emit fileDropped(nativePath);
}

void TextArea::moveVertically(int lines, bool extend)
{
    const Pos caret = m_model.caret();
    if (m_goalX < 0)
        m_goalX = m_layout.xOf(caret);
    const auto line = static_cast<qint64>(m_model.lineOf(caret));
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
    DropEventOnFailure(OnFailure::Silent, [&] {
        if (event->timerId() == m_blinkTimer.timerId()) {
            m_caretOn = !m_caretOn;
            viewport()->update(characterRect(m_model.caret()).adjusted(-1, 0, 1, 0));
        } else if (m_layout.isMeasureTimer(event->timerId())) {
            m_layout.measureMore();
            updateScrollBars();
        } else if (!m_mouse.timerEvent(event->timerId())) {
            QAbstractScrollArea::timerEvent(event);
        }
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
    m_mouse.focusLost();
    m_model.breakCoalescing();
    viewport()->update();
}

// ---- events the parts take ----

bool TextArea::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the area handles itself win over window shortcuts.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab && isEditingKey(*key)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TextArea::keyPressEvent(QKeyEvent *event)
{
    DropEventOnFailure(OnFailure::Silent, [&] {
        event->setAccepted(TextAreaKeys(static_cast<TextAreaEditor &>(*this)).press(*event));
    });
}

void TextArea::inputMethodEvent(QInputMethodEvent *event)
{
    m_inputMethod.event(*event);
}

QVariant TextArea::inputMethodQuery(Qt::InputMethodQuery query) const
{
    QVariant answer;
    DropEventOnFailure(OnFailure::Silent, [&] { answer = m_inputMethod.query(query); });
    return answer;
}

void TextArea::mousePressEvent(QMouseEvent *event)
{
    DropEventOnFailure(OnFailure::Silent, [&] {
        if (!m_mouse.press(*event))
            QAbstractScrollArea::mousePressEvent(event);
    });
}

void TextArea::mouseMoveEvent(QMouseEvent *event)
{
    DropEventOnFailure(OnFailure::Silent, [&] { m_mouse.move(*event); });
}

void TextArea::mouseReleaseEvent(QMouseEvent *event)
{
    DropEventOnFailure(OnFailure::Silent, [&] { m_mouse.release(*event); });
}

void TextArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    DropEventOnFailure(OnFailure::Silent, [&] { m_mouse.doubleClick(*event); });
}

void TextArea::wheelEvent(QWheelEvent *event)
{
    if (!m_mouse.wheel(*event))
        QAbstractScrollArea::wheelEvent(event);
}

void TextArea::dragEnterEvent(QDragEnterEvent *event)
{
    TextAreaDrops(static_cast<TextAreaEditor &>(*this)).dragMove(*event);
}

void TextArea::dragMoveEvent(QDragMoveEvent *event)
{
    TextAreaDrops(static_cast<TextAreaEditor &>(*this)).dragMove(*event);
}

void TextArea::dropEvent(QDropEvent *event)
{
    TextAreaDrops(static_cast<TextAreaEditor &>(*this)).drop(*event);
}

void TextArea::contextMenuEvent(QContextMenuEvent *event)
{
    DropEventOnFailure(OnFailure::Silent, [&] {
        setFocus(Qt::PopupFocusReason);
        QMenu *menu = createEditMenu(*this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // From the keyboard (the menu key), the menu opens at the caret.
        const QPoint at = event->reason() == QContextMenuEvent::Keyboard
            ? viewport()->mapToGlobal(characterRect(m_model.caret()).bottomLeft())
            : event->globalPos();
        menu->popup(at);
        event->accept();
    });
}
