#include "frame/title_bar.h"

#include "platform/wayland_connection.h"

#include <algorithm>
#include <utility>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

namespace {

std::optional<bool> &ownTitleBarsOverride()
{
    static std::optional<bool> value;
    return value;
}

// How far in from a sizeable window's edges a press resizes it, in logical pixels.
constexpr int kResizeBorder = 4;

// The bar's height for its font: a line of the caption with room above and below, never less than
// the icon and buttons need.
int barHeight(const QFont &font)
{
    return std::max(QFontMetrics(font).height() + 10, 24);
}

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    if (edges & (Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

} // namespace

bool OwnTitleBars()
{
    if (const std::optional<bool> decided = ownTitleBarsOverride())
        return *decided;
    static const bool own = [] {
        if (CompositorDrawsTitleBars())
            return false;
        // The toolkit reads this as it makes its first window: from then on it draws no title bar
        // of its own, also on the windows it opens by itself.
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
        return true;
    }();
    return own;
}

ScopedOwnTitleBars::ScopedOwnTitleBars(bool own)
    : ScopedOverride(ownTitleBarsOverride(), own)
{}

TitleBar::TitleBar(QWidget &window, Icon icon)
    : QWidget(&window)
    , m_window(window)
    , m_iconKind(icon)
    , m_icon(new QLabel(this))
    , m_caption(new QLabel(this))
    , m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("TitleBar"));
    setFont(QApplication::font());
    setFixedHeight(barHeight(font()));
    setAutoFillBackground(true);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 2, 2);
    row->setSpacing(4);

    m_icon->setObjectName(QStringLiteral("TitleIcon"));
    m_icon->setFixedSize(16, 16);
    m_icon->setVisible(icon == Icon::Window);
    row->addWidget(m_icon);

    m_caption->setObjectName(QStringLiteral("TitleCaption"));
    m_caption->setTextFormat(Qt::PlainText);
    // A long caption is cut at the buttons; it never widens the window.
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont captionFont = font();
    captionFont.setBold(true);
    m_caption->setFont(captionFont);
    row->addWidget(m_caption, 1);

    const int side = height() - 4;
    const auto addButton = [&](QToolButton *button, const char *name, const QString &text,
                               QStyle::StandardPixmap picture) {
        button->setObjectName(QLatin1String(name));
        button->setToolTip(text);
        button->setAccessibleName(text);
        button->setIcon(style()->standardIcon(picture, nullptr, button));
        button->setAutoRaise(true);
        // The window's keyboard order stays its own.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(side, side);
        row->addWidget(button);
    };
    if (window.windowFlags() & Qt::WindowMinimizeButtonHint) {
        m_minimize = new QToolButton(this);
        addButton(m_minimize, "TitleMinimize", QStringLiteral("Minimizar"), QStyle::SP_TitleBarMinButton);
        connect(m_minimize, &QToolButton::clicked, this, [this] { m_window.showMinimized(); });
    }
    addButton(m_close, "TitleClose", QStringLiteral("Fechar"), QStyle::SP_TitleBarCloseButton);
    // Queued, so that a window that goes as it closes is not destroyed under its own button.
    connect(m_close, &QToolButton::clicked, this, &TitleBar::closeWindow, Qt::QueuedConnection);

    // The window menu, made from the flags as the buttons are, offers what they do.
    if (window.windowFlags().testFlag(Qt::WindowSystemMenuHint)) {
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("TitleMenu"));
        if (m_minimize)
            m_menu->addAction(QStringLiteral("Minimizar"), m_minimize, &QToolButton::click);
        m_menu->addAction(QStringLiteral("Fechar"), m_close, &QToolButton::click);
    }
    m_caption->setText(window.windowTitle());
    window.installEventFilter(this);
    followWindow();
    followIcon();
    followActivation();
    watchPlatformWindow();
}

void TitleBar::closeWindow()
{
    // The road a close request of the compositor takes: a close event the window may refuse.
    if (QWindow *handle = m_window.windowHandle())
        handle->close();
    else
        m_window.close();
}

bool TitleBar::sizeable() const
{
    return !(m_window.windowFlags() & Qt::MSWindowsFixedSizeDialogHint)
        && m_window.minimumSize() != m_window.maximumSize();
}

Qt::Edges TitleBar::resizeEdgesAt(QPoint position) const
{
    Qt::Edges edges;
    if (!sizeable() || !m_window.rect().contains(position))
        return edges;
    if (position.x() < kResizeBorder)
        edges |= Qt::LeftEdge;
    if (position.x() >= m_window.width() - kResizeBorder)
        edges |= Qt::RightEdge;
    if (position.y() < kResizeBorder)
        edges |= Qt::TopEdge;
    if (position.y() >= m_window.height() - kResizeBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

void TitleBar::followWindow()
{
    setGeometry(0, 0, m_window.width(), height());
    raise();
}

void TitleBar::followIcon()
{
    if (m_iconKind == Icon::Window)
        m_icon->setPixmap(m_window.windowIcon().pixmap(m_icon->size()));
}

void TitleBar::followActivation()
{
    // The active window's bar in the selection colours, the others in the window's own.
    const bool active = m_window.isActiveWindow();
    QPalette colours = m_window.palette();
    colours.setColor(QPalette::Window,
                     active ? colours.color(QPalette::Active, QPalette::Highlight)
                            : colours.color(QPalette::Inactive, QPalette::Button));
    colours.setColor(QPalette::WindowText,
                     active ? colours.color(QPalette::Active, QPalette::HighlightedText)
                            : colours.color(QPalette::Inactive, QPalette::WindowText));
    setPalette(colours);
}

void TitleBar::watchPlatformWindow()
{
    QWindow *handle = m_window.windowHandle();
    if (handle == m_watched)
        return;
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = handle;
    if (m_watched)
        m_watched->installEventFilter(this);
}

bool TitleBar::eventFilter(QObject *watched, QEvent *event)
{
    if (m_watched && watched == m_watched)
        return platformWindowEvent(event);
    if (watched != &m_window)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        followWindow();
        break;
    case QEvent::WindowTitleChange:
        m_caption->setText(m_window.windowTitle());
        break;
    case QEvent::WindowIconChange:
        followIcon();
        break;
    case QEvent::ActivationChange:
    case QEvent::PaletteChange:
        followActivation();
        break;
    case QEvent::WinIdChange:
    case QEvent::Show:
        watchPlatformWindow();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Every press and move over the window passes its platform window before it reaches a control,
// which is how the edges resize the window whatever control stands at them.
bool TitleBar::platformWindowEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *press = static_cast<QMouseEvent *>(event);
        const Qt::Edges edges = resizeEdgesAt(press->position().toPoint());
        return press->button() == Qt::LeftButton && edges && m_watched->startSystemResize(edges);
    }
    case QEvent::MouseMove: {
        const auto *move = static_cast<QMouseEvent *>(event);
        if (move->buttons() == Qt::NoButton) {
            const QPoint position = move->position().toPoint();
            showEdgeCursor(position, m_window.childAt(position));
        }
        return false;
    }
    default:
        return false;
    }
}

void TitleBar::showEdgeCursor(QPoint position, QWidget *under)
{
    const Qt::Edges edges = resizeEdgesAt(position);
    if (edges) {
        m_watched->setCursor(cursorFor(edges));
        m_edgeCursor = true;
    } else if (m_edgeCursor) {
        // Back to what the control under the pointer shows.
        m_watched->setCursor((under ? under : &m_window)->cursor());
        m_edgeCursor = false;
    }
}

void TitleBar::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::RightButton && m_menu) {
        m_menu->popup(event->globalPosition().toPoint());
        return;
    }
    // A press at the window's top edge was taken for a resize before it got here.
    if (event->button() == Qt::LeftButton && m_window.windowHandle())
        m_window.windowHandle()->startSystemMove();
}

void TitleBar::paintEvent(QPaintEvent *)
{
    // A line between the bar and the client area, which may be of the same colour.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click on a title bar maximises elsewhere; this program's windows keep their size.
    event->accept();
}

TitleBar *AddOwnTitleBar(QWidget &window, TitleBar::Icon icon, const BarRoom &room)
{
    if (!OwnTitleBars())
        return nullptr;
    // The bar takes its buttons from the flags; the window then asks the desktop for no frame.
    // Qt keeps a frame for any title-bar hint that stays beside the frameless one.
    auto *bar = new TitleBar(window, icon);
    constexpr Qt::WindowFlags kTitleBarHints = Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
        | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint | Qt::WindowShadeButtonHint
        | Qt::WindowFullscreenButtonHint;
    window.setWindowFlags((window.windowFlags() & ~kTitleBarHints) | Qt::FramelessWindowHint);
    const int height = bar->height();

    const bool fixed = window.minimumSize() == window.maximumSize();
    const QSize client = window.size();
    if (auto *area = qobject_cast<QAbstractScrollArea *>(&window)) {
        // The vertical scroll bar starts below the bar, as the client area does.
        auto *gap = new QWidget;
        gap->setObjectName(QStringLiteral("TitleBarGap"));
        gap->setFixedHeight(height);
        area->addScrollBarWidget(gap, Qt::AlignTop);
        if (room)
            room(height);
    } else if (window.layout()) {
        QMargins margins = window.contentsMargins();
        margins.setTop(margins.top() + height);
        window.setContentsMargins(margins);
    } else if (room) {
        room(height);
    } else {
        for (QObject *child : window.children()) {
            auto *control = qobject_cast<QWidget *>(child);
            if (control && control != bar && !control->isWindow())
                control->move(control->pos() + QPoint(0, height));
        }
    }

    const QSize grown = client.grownBy(QMargins(0, height, 0, 0));
    if (fixed) {
        window.setFixedSize(grown);
    } else {
        if (window.minimumHeight() > 0)
            window.setMinimumHeight(window.minimumHeight() + height);
        if (window.testAttribute(Qt::WA_Resized))
            window.resize(grown);
    }
    bar->setGeometry(0, 0, window.width(), height);
    return bar;
}
