#pragma once

#include <vector>

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QKeyEvent;
class QWidget;

// Routes Enter, Esc, Tab and the arrow keys of one window the way a classic desktop form does,
// which Qt's own focus chain and default-button logic do not:
// - The focused control decides first whether it keeps the key (a text area keeps Enter, Esc and
//   the arrows, a line edit the arrows, a push button nothing). No control keeps Tab.
// - A key it does not keep goes to the window: Tab/Shift+Tab (without Ctrl or Alt) move the
//   focus to the next/previous tab stop, wrapping; an arrow key (without Alt) moves it to the
//   next/previous control in tab order, tab stop or not.
// - Enter and Esc, and Tab or an arrow that did not move the focus, are offered to the push
//   buttons in creation order. A button accepts Enter when it is Enter-active and no modifier is
//   held; no button accepts Esc (the windows have no cancel button). The accepting button clicks.
// - Enter-active is recomputed on every focus change: the focused push button alone, or the
//   default buttons while the focus is on anything else. Enter-active buttons show the
//   default-button frame.
class KeyRouter : public QObject
{
    Q_OBJECT
public:
    enum class Keeps { Nothing, Arrows, EnterEscArrows };

    struct Control
    {
        QWidget *widget;
        Keeps keeps;
    };

    explicit KeyRouter(QWidget *window);

    // What a control keeps by its kind: a multi-line text keeps Enter, Esc and the arrows, a
    // line edit the arrows, anything else nothing.
    static Keeps keepsByKind(const QWidget *widget);
    // The tab stops of a layout in the order its focus chain holds them, as a Designer layout's
    // tab-stop list sets it: the descendants of `root` that take the focus by Tab, each with what
    // its kind keeps.
    static std::vector<Control> tabStopsOf(const QWidget *root);

    // The window's controls in tab order, depth first; whether each is a tab stop is its focus
    // policy (Qt::TabFocus). Arrow keys step through `arrowOrder` (the window's direct children
    // in tab order); by default the same list.
    void setTabOrder(std::vector<Control> controls);
    void setArrowOrder(std::vector<QWidget *> controls);
    // Push buttons in creation order, with the default ones marked.
    void setButtons(std::vector<QAbstractButton *> creationOrder, std::vector<QAbstractButton *> defaults);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isEnterActive(const QAbstractButton *button) const;
    bool route(QWidget *focused, QKeyEvent *event);
    bool moveFocus(const std::vector<QWidget *> &order, QWidget *from, bool forward, bool tabStopsOnly);
    bool offerToButtons(QKeyEvent *event);
    void updateEnterActive(QWidget *focused);
    Keeps keepsOf(const QWidget *widget) const;
    bool isOwnControl(const QWidget *widget) const;

    QWidget *m_window;
    std::vector<Control> m_tabOrder;
    std::vector<QWidget *> m_tabWidgets;
    std::vector<QWidget *> m_arrowOrder;
    std::vector<QAbstractButton *> m_buttons;
    std::vector<QAbstractButton *> m_defaults;
    std::vector<QAbstractButton *> m_enterActive;
};
