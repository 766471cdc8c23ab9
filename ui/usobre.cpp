#include "ui/usobre.h"

#include "frame/message_boxes.h"
#include "frame/placement.h"
#include "frame/title_bar.h"
#include "platform/window_manager.h"
#include "ui/version.h"
#include "ui_usobre.h"
#include "widgets/accessibility.h"
#include "widgets/bevel_panel.h"
#include "widgets/key_router.h"
#include "widgets/layout_scale.h"
#include "widgets/pictures.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

TfrmSobre::TfrmSobre(QWidget *parent)
    : QDialog(parent)
{
    InitPictureResources();
    InstallAccessibleRoles();
    setFont(WindowFont());
    // The layout object only builds the controls; the window keeps its own pointers to them.
    Ui::TfrmSobre ui;
    ui.setupUi(this);
    // The layout's own size is the box's client size at 96 dpi.
    const QSize designSize = size();
    // The title and a close box, nothing else: without CustomizeWindowHint Qt adds the window menu.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    new NormalStateKeeper(this);

    Panel1 = ui.Panel1;
    ProgramIcon = ui.ProgramIcon;
    ProductName = ui.ProductName;
    Version = ui.Version;
    OKButton = ui.OKButton;
    memSites = ui.memSites;

    // The layout names the Windows faces; take them with their stand-ins here.
    QFont productFont = WindowFont();
    productFont.setPointSize(ProductName->font().pointSize());
    productFont.setBold(true);
    ProductName->setFont(productFont);
    Version->setFont(SerifFont(Version->font().pointSize()));

    const qreal scale = LayoutScale(font());
    ScaleChildGeometry(this, scale);
    ScaleChildGeometry(Panel1, scale);
    setFixedSize(ScaledRect(QRect(QPoint(0, 0), designSize), scale).size());
    // The box shows no icon in its title bar.
    AddOwnTitleBar(*this, TitleBar::Icon::None);

    Version->setText(QStringLiteral(VELUMO_VERSION_TEXT));
    Version->resize(Version->sizeHint());
    Panel1->setAccessibleName(windowTitle());
    // The box is named by its caption; what it is about, the product and its version, is what a
    // screen reader says with it when it opens.
    setAccessibleDescription(ProductName->text() + u' ' + Version->text());
    // A name of its own, not the product's: the product name is the label beside it.
    ProgramIcon->setAccessibleName(QStringLiteral("Desenho de uma tocha"));
    memSites->setAccessibleName(QStringLiteral("Sites"));

    // The panel takes the focus only from an arrow key, and shows no focus mark.
    Panel1->setFocusPolicy(Qt::NoFocus);
    memSites->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memSites->setBackgroundRole(QPalette::Base);

    auto *router = new KeyRouter(this); // owned by the box
    // The panel is no tab stop but in the order, for the arrow keys; the rest is the layout's.
    std::vector<KeyRouter::Control> order {{Panel1, KeyRouter::Keeps::Nothing}};
    for (const KeyRouter::Control &stop : KeyRouter::tabStopsOf(this))
        order.push_back(stop);
    router->setTabOrder(std::move(order));
    router->setArrowOrder({Panel1, OKButton});
    router->setButtons({OKButton}, {OKButton});

    ConnectGuarded(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
}

TfrmSobre::~TfrmSobre() = default;

void TfrmSobre::OKButtonClick()
{
    accept();
}

void TfrmSobre::keyPressEvent(QKeyEvent *event)
{
    // Esc never closes the box: it has no cancel button.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmSobre::placeAtFirstShowing(QWidget *mainWindow)
{
    if (m_placed)
        return;
    m_placed = true;
    // Off the primary screen the box stays centred even when it is larger than the screen.
    const QScreen *screen = ScreenOf(mainWindow);
    CentreFrameOn(*this, screen,
                  screen == QGuiApplication::primaryScreen() ? Overhang::Refused : Overhang::Allowed);
}

void TfrmSobre::showModalFor(QWidget *mainWindow)
{
    winId();
    if (mainWindow && windowHandle())
        windowHandle()->setTransientParent(mainWindow->windowHandle());
    ShowNoIcon(*this);
    placeAtFirstShowing(mainWindow);
    // The main window becomes active again with the focus where it was.
    const FocusReturn focusReturn(mainWindow);
    exec();
}
