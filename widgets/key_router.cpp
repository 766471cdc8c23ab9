#include "widgets/key_router.h"

#include "widgets/key_field.h"
#include "widgets/text_area/text_area.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

bool isArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isTab(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

bool isRoutedKey(int key)
{
    return isArrow(key) || isEnter(key) || isTab(key) || key == Qt::Key_Escape;
}

} // namespace

KeyRouter::KeyRouter(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    m_window->installEventFilter(this);
    // When focus goes to another window or to none, the set stays as it was, so a dialog opened
    // from here does not disturb it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && now->window() == m_window)
            updateEnterActive(now);
    });
}

KeyRouter::Keeps KeyRouter::keepsByKind(const QWidget *widget)
{
    if (qobject_cast<const TextArea *>(widget) || qobject_cast<const QPlainTextEdit *>(widget))
        return Keeps::EnterEscArrows;
    if (qobject_cast<const KeyField *>(widget) || qobject_cast<const QLineEdit *>(widget))
        return Keeps::Arrows;
    return Keeps::Nothing;
}

std::vector<KeyRouter::Control> KeyRouter::tabStopsOf(const QWidget *root)
{
    std::vector<Control> stops;
    // The focus chain is a ring, so the walk ends when it comes back to the root.
    for (QWidget *w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            stops.push_back({w, keepsByKind(w)});
    }
    return stops;
}

// The pointers are stored as given and moveFocus uses them unchecked: each control must be
// non-null and outlive the routing.
void KeyRouter::setTabOrder(std::vector<Control> controls)
{
    m_tabOrder = std::move(controls);
    m_tabWidgets.clear();
    for (const Control &control : m_tabOrder) {
        m_tabWidgets.push_back(control.widget);
        // The control and every container between it and the window: a key that the control
        // leaves unhandled propagates up and must stop here, not reach the window's own handling.
        for (QWidget *w = control.widget; w && w != m_window; w = w->parentWidget())
            w->installEventFilter(this);
    }
    // An arrow order that is already there, set explicitly or filled by an earlier call, stays.
    if (m_arrowOrder.empty())
        m_arrowOrder = m_tabWidgets;
}

void KeyRouter::setArrowOrder(std::vector<QWidget *> controls)
{
    m_arrowOrder = std::move(controls);
}

void KeyRouter::setButtons(std::vector<QAbstractButton *> creationOrder,
                           std::vector<QAbstractButton *> defaults)
{
    m_buttons = std::move(creationOrder);
    m_defaults = std::move(defaults);
    for (QAbstractButton *button : m_buttons) {
        if (auto *push = qobject_cast<QPushButton *>(button))
            push->setAutoDefault(false); // Enter is ours, not the dialog's
    }
    // With no focus widget yet, this makes the defaults active.
    updateEnterActive(m_window->focusWidget());
}

bool KeyRouter::isEnterActive(const QAbstractButton *button) const
{
    return std::find(m_enterActive.begin(), m_enterActive.end(), button) != m_enterActive.end();
}

bool KeyRouter::isOwnControl(const QWidget *widget) const
{
    return std::find(m_tabWidgets.begin(), m_tabWidgets.end(), widget) != m_tabWidgets.end();
}

KeyRouter::Keeps KeyRouter::keepsOf(const QWidget *widget) const
{
    for (const Control &control : m_tabOrder) {
        if (control.widget == widget)
            return control.keeps;
    }
    // The window itself is not in the list, so with the focus on it every routed key is handled
    // here.
    return Keeps::Nothing;
}

bool KeyRouter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    if (!isRoutedKey(keyEvent->key()))
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only the first delivery, to the focus widget itself, is routed. Without this test a key the
    // control had ignored would be routed a second time on its way up through the parents.
    if (widget && widget == QApplication::focusWidget() && (isOwnControl(widget) || widget == m_window))
        return route(widget, keyEvent);
    // A key the focused control kept but left unhandled, arriving at a container or the window.
    return true;
}

bool KeyRouter::route(QWidget *focused, QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const Keeps keeps = keepsOf(focused);

    if (isArrow(key) && keeps != Keeps::Nothing)
        return false;
    if ((isEnter(key) || key == Qt::Key_Escape) && keeps == Keeps::EnterEscArrows)
        return false;

    // Alt with any routed key, and Ctrl with Tab, move nothing: they drop through to the buttons,
    // which refuse them, and end there.
    if (!(mods & Qt::AltModifier)) {
        if (isTab(key) && !(mods & Qt::ControlModifier)) {
            const bool forward = key == Qt::Key_Tab && !(mods & Qt::ShiftModifier);
            if (moveFocus(m_tabWidgets, focused, forward, true))
                return true;
        } else if (isArrow(key)) {
            const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
            if (moveFocus(m_arrowOrder, focused, forward, false))
                return true;
        }
    }
    offerToButtons(event);
    return true; // routed keys never reach Qt's own handling, whether or not a button took them
}

bool KeyRouter::moveFocus(const std::vector<QWidget *> &order, QWidget *from, bool forward, bool tabStopsOnly)
{
    const auto n = static_cast<long>(order.size());
    if (n == 0)
        return false;
    const auto it = std::find(order.begin(), order.end(), from);
    // From outside the list, Tab starts at the first control and Shift+Tab at the last.
    long index = it == order.end() ? (forward ? -1 : n) : it - order.begin();
    for (long step = 0; step < n; ++step) {
        // Adding n before the second remainder keeps the index from going negative: with n = 3,
        // going back from 0 gives -1, then 2. From outside the list, -1 steps forward to 0 and 3
        // steps back to 2.
        index = ((forward ? index + 1 : index - 1) % n + n) % n;
        QWidget *candidate = order[static_cast<std::size_t>(index)];
        if (!candidate->isVisibleTo(m_window) || !candidate->isEnabled())
            continue;
        if (tabStopsOnly && !(candidate->focusPolicy() & Qt::TabFocus))
            continue;
        candidate->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

bool KeyRouter::offerToButtons(QKeyEvent *event)
{
    if (!isEnter(event->key()))
        return false; // no button takes Esc, Tab or an arrow
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (!m_window->isVisible())
        return false;
    // With several defaults active, the first visible and enabled one in creation order gets the
    // click, and no other.
    for (QAbstractButton *button : m_buttons) {
        if (isEnterActive(button) && button->isVisible() && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    return false;
}

void KeyRouter::updateEnterActive(QWidget *focused)
{
    auto *focusedButton = qobject_cast<QAbstractButton *>(focused);
    const bool onButton =
        focusedButton && std::find(m_buttons.begin(), m_buttons.end(), focusedButton) != m_buttons.end();
    // A focused button from the list takes Enter for itself alone; any other focus gives it back
    // to the defaults.
    m_enterActive = onButton ? std::vector<QAbstractButton *> {focusedButton} : m_defaults;
    for (QAbstractButton *button : m_buttons) {
        if (auto *push = qobject_cast<QPushButton *>(button))
            push->setDefault(isEnterActive(button));
    }
}
