// The area as a shell: the widget's events handed to the parts that take them, the caret's blink
// and focus, and what each notice of the edits does to the layout, the view, the input method, a
// screen reader and the signals. Its accessible interface is in text_area_accessible.cpp.
#include "widgets/text_area/text_area.h"

#include "widgets/event_failure.h"
#include "widgets/text_area/text_area_drop.h"
#include "widgets/text_area/text_area_keys.h"
#include "widgets/text_area/text_area_painter.h"

#include <algorithm>
#include <climits>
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
    , m_view(*this, m_model, m_layout)
    , m_edits(m_model, m_layout, *this, *this)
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
    m_view.updateScrollBars();
}

TextArea::~TextArea() = default;

std::string TextArea::text() const
{
    return m_model.text();
}

void TextArea::setText(std::string_view bytes)
{
    m_edits.setText(bytes);
}

void TextArea::takeText(TextStorage &&storage)
{
    m_edits.takeText(std::move(storage));
}

void TextArea::takeText(IndexedText &&text)
{
    m_edits.takeText(std::move(text));
}

void TextArea::takeTransformOf(const TextArea &source, const ByteTransform &transform)
{
    m_edits.takeTransformOf(source.m_model, transform);
}

// ---- the edits' notices ----

TextArea::Pos TextArea::replacedTextWanted() const
{
    // A screen reader is told what went and what came.
    return QAccessible::isActive() ? kAccessibleTextLimit : 0;
}

void TextArea::contentChanged(const TextChange &change)
{
    m_inputMethod.textChanged();
    if (!change.wholeText) {
        m_layout.contentChanged();
        m_view.updateScrollBars();
        if (QAccessible::isActive())
            reportTextUpdate(change);
        caretMoved();
        emit textChanged();
        return;
    }
    try {
        m_layout.measureAll();
    } catch (const std::bad_alloc &) {
        m_layout.forgetCheckpoints();
    }
    // The scroll bars move without a repaint of their own: scrollContentsBy only asks for one, so
    // the replacement shows in a single paint.
    m_view.updateScrollBars();
    m_view.scrollToStart();
    viewport()->update();
    if (QAccessible::isActive())
        reportTextUpdate(change);
    restartBlink();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
    emit textChanged();
}

void TextArea::caretMoved()
{
    m_view.ensureCaretVisible();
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

// ---- caret, focus and look ----

void TextArea::restartBlink()
{
    m_caretOn = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blinkTimer.start(flash / 2, this);
    else
        m_blinkTimer.stop();
}

void TextArea::paint()
{
    QPainter painter(viewport());
    TextAreaPainter text(painter, palette(), m_model, m_layout);
    TextAreaPainter::View view;
    view.firstLine = m_view.firstLine();
    view.lines = m_view.visibleLines();
    view.scrollX = m_view.scrollX();
    view.left = TextAreaView::kMargin - view.scrollX;
    view.width = viewport()->width();
    view.showSelection = m_focusLook;
    text.paintLines(view);
    if (const QString &preedit = m_inputMethod.preedit(); !preedit.isEmpty())
        text.paintPreedit(m_view.characterRect(m_model.caret()), preedit);
    if (m_caretOn && hasFocus())
        text.paintCaret(m_view.characterRect(m_model.caret()));
}

void TextArea::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_view.updateScrollBars();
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
        m_view.updateScrollBars();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        viewport()->update();
    }
}

void TextArea::timerEvent(QTimerEvent *event)
{
    DropEventOnFailure(OnFailure::Silent, [&] {
        if (event->timerId() == m_blinkTimer.timerId()) {
            m_caretOn = !m_caretOn;
            viewport()->update(m_view.characterRect(m_model.caret()).adjusted(-1, 0, 1, 0));
        } else if (m_layout.isMeasureTimer(event->timerId())) {
            m_layout.measureMore();
            m_view.updateScrollBars();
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
    m_edits.endTypingRun();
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

bool TextArea::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Paint:
        DropEventOnFailure(OnFailure::Silent, [&] { paint(); });
        return true;
    case QEvent::MouseButtonPress: {
        bool taken = false;
        DropEventOnFailure(OnFailure::Silent,
                           [&] { taken = m_mouse.press(*static_cast<QMouseEvent *>(event)); });
        if (taken)
            return true;
        break; // the scroll area's own handling
    }
    case QEvent::MouseMove:
        DropEventOnFailure(OnFailure::Silent, [&] { m_mouse.move(*static_cast<QMouseEvent *>(event)); });
        return true;
    case QEvent::MouseButtonRelease:
        DropEventOnFailure(OnFailure::Silent, [&] { m_mouse.release(*static_cast<QMouseEvent *>(event)); });
        return true;
    case QEvent::MouseButtonDblClick:
        DropEventOnFailure(OnFailure::Silent,
                           [&] { m_mouse.doubleClick(*static_cast<QMouseEvent *>(event)); });
        return true;
    case QEvent::Wheel:
        if (m_mouse.wheel(*static_cast<QWheelEvent *>(event)))
            return true;
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        TextAreaDrops(static_cast<TextAreaEditor &>(*this)).dragMove(*static_cast<QDragMoveEvent *>(event));
        return true;
    case QEvent::Drop:
        if (const auto file =
                TextAreaDrops(static_cast<TextAreaEditor &>(*this)).drop(*static_cast<QDropEvent *>(event)))
            emit fileDropped(*file);
        return true;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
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

void TextArea::contextMenuEvent(QContextMenuEvent *event)
{
    DropEventOnFailure(OnFailure::Silent, [&] {
        setFocus(Qt::PopupFocusReason);
        QMenu *menu = createEditMenu(*this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // From the keyboard (the menu key), the menu opens at the caret.
        const QPoint at = event->reason() == QContextMenuEvent::Keyboard
            ? viewport()->mapToGlobal(m_view.characterRect(m_model.caret()).bottomLeft())
            : event->globalPos();
        menu->popup(at);
        event->accept();
    });
}
