#include "windows/usobre.h"

#include "gui_support/box_support.h"
#include "gui_support/message_boxes.h"
#include "gui_support/window_manager.h"
#include "ui_usobre.h"
#include "widgets/accessibility.h"
#include "widgets/bevel_panel.h"
#include "widgets/key_router.h"
#include "widgets/layout_scale.h"
#include "widgets/pictures.h"
#include "windows/version.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

TfrmSobre::TfrmSobre(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TfrmSobre>())
{
    InitPictureResources();
    InstallAccessibleRoles();
    setFont(WindowFont());
    m_ui->setupUi(this);
    // The title and a close box, nothing else: without CustomizeWindowHint Qt adds the window menu.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    new NormalStateKeeper(this);

    Panel1 = m_ui->Panel1;
    ProgramIcon = m_ui->ProgramIcon;
    ProductName = m_ui->ProductName;
    Version = m_ui->Version;
    OKButton = m_ui->OKButton;
    memSites = m_ui->memSites;

    // The layout names the Windows faces; take them with their stand-ins here.
    QFont productFont = WindowFont();
    productFont.setPointSize(ProductName->font().pointSize());
    productFont.setBold(true);
    ProductName->setFont(productFont);
    Version->setFont(SerifFont(Version->font().pointSize()));

    const qreal scale = LayoutScale(font());
    ScaleChildGeometry(this, scale);
    ScaleChildGeometry(Panel1, scale);
    setFixedSize(ScaledRect(QRect(0, 0, 298, 227), scale).size());

    Version->setText(QStringLiteral(VELUMO_VERSION " Build in " VELUMO_BUILD_STAMP));
    Version->resize(Version->sizeHint());
    Panel1->setAccessibleName(windowTitle());
    ProgramIcon->setAccessibleName(ProductName->text());
    memSites->setAccessibleName(QStringLiteral("Sites"));

    // The panel takes the focus only from an arrow key, and shows no focus mark.
    Panel1->setFocusPolicy(Qt::NoFocus);
    memSites->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memSites->setBackgroundRole(QPalette::Base);

    auto *router = new KeyRouter(this); // owned by the box
    router->setTabOrder({
        {Panel1, KeyRouter::Keeps::Nothing},
        {memSites, KeyRouter::Keeps::EnterEscArrows},
        {OKButton, KeyRouter::Keeps::Nothing},
    });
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
