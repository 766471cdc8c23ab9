#include "ui/uvelumo.h"

#include "cipher/shift_cipher.h"
#include "core/files/file_lookup.h"
#include "core/text/block_pool.h"
#include "frame/message_boxes.h"
#include "frame/placement.h"
#include "frame/quit.h"
#include "frame/text_codec.h"
#include "frame/title_bar.h"
#include "platform/window_manager.h"
#include "ui/busy_cursor.h"
#include "ui/text_files.h"
#include "ui/usobre.h"
#include "ui/version.h"
#include "ui_uvelumo.h"
#include "widgets/accessibility.h"
#include "widgets/key_field.h"
#include "widgets/key_router.h"
#include "widgets/layout_scale.h"
#include "widgets/picture_button.h"
#include "widgets/pictures.h"
#include "widgets/status_indicator.h"
#include "widgets/text_area/text_area.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

namespace {

QIcon mainWindowIcon()
{
    QIcon icon;
    for (const char *name : {"window_icon_32_4bit", "window_icon_16_4bit", "window_icon_48_4bit",
                             "window_icon_32_8bit", "window_icon_48_8bit", "window_icon_16_8bit"}) {
        icon.addPixmap(QPixmap(QStringLiteral(":/pictures/%1.xpm").arg(QLatin1String(name))));
    }
    return icon;
}

} // namespace

const TfrmVelumo::Side TfrmVelumo::kPlainSide {
    .id = Side::Id::Plain,
    .name = "Plain",
    .area = "MemDescriptografar",
    .indicator = "StatusDescriptografado",
    .openButton = "btnLoadFileD",
    .saveButton = "btnSaveFileD",
    .clearButton = "btnLimparDescriptografar",
    .fillButton = "btnDescriptografar",
    .lineBreaks = LineBreaks::Normalise,
    .fill = ShiftBackInto,
};
const TfrmVelumo::Side TfrmVelumo::kCipherSide {
    .id = Side::Id::Cipher,
    .name = "Cipher",
    .area = "MemCriptografar",
    .indicator = "StatusCriptografado",
    .openButton = "btnAbrirArquivoC",
    .saveButton = "btnSalvarArquivoC",
    .clearButton = "btnLimparCriptografar",
    .fillButton = "btnCriptografar",
    .lineBreaks = LineBreaks::Keep,
    .fill = ShiftForwardInto,
};

TfrmVelumo::TfrmVelumo(QWidget *parent)
    : QScrollArea(parent)
    , m_canvas(new QWidget)
{
    InitPictureResources();
    InstallAccessibleRoles();
    setObjectName(QStringLiteral("frmVelumo"));
    // Where the compositor leaves the title bar to the program (weston does), the window carries a
    // title bar of its own, made from these flags; NormalStateKeeper refuses a maximise from anywhere.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    new NormalStateKeeper(this);
    // A click on the window's background or on a passive control leaves the focus where it is;
    // a scroll area would take it.
    setFocusPolicy(Qt::NoFocus);
    setFont(WindowFont());
    m_scale = LayoutScale(font());
    setWindowTitle(QStringLiteral(VELUMO_MAIN_CAPTION));
    setWindowIcon(mainWindowIcon());

    m_canvas->setFont(font());
    {
        // The layout object only builds the controls; the window keeps its own pointers to them.
        Ui::TfrmVelumo ui;
        ui.setupUi(m_canvas);
        takeControls(ui);
    }
    scaleControls();
    nameControls();
    setUpCanvas();
    routeKeys();
    connectHandlers();
    updateExtent();
    // The client area is the layout's extent: the whole layout shows without scroll bars.
    resize(layoutExtent());
    AddOwnTitleBar(*this, TitleBar::Icon::Window,
                   [this](int height) { setViewportMargins(0, height, 0, 0); });

    keepPoolTidy();

    RunGuarded([this] { FormCreate(); });
}

void TfrmVelumo::keepPoolTidy()
{
    // The blocks of text kept for the next large step go back to the system once they have waited
    // their time, also while the program is idle.
    auto *tidy = new QTimer(this);
    tidy->setObjectName(QStringLiteral("poolTidy"));
    tidy->setTimerType(Qt::VeryCoarseTimer);
    connect(tidy, &QTimer::timeout, this, [] { BlockPool::instance().releaseExpired(); });
    tidy->start(BlockPool::kCheckEvery);
}

TfrmVelumo::~TfrmVelumo()
{
    // The controls outlive this destructor's body; their hiding must not call back into it.
    StatusDescriptografado->disconnect(this);
    StatusCriptografado->disconnect(this);
}

void TfrmVelumo::takeControls(const Ui::TfrmVelumo &ui)
{
    // The layout's own size is the window's outer size, frame and title bar included, at 96 dpi.
    m_designOuterSize = m_canvas->size();
    m_canvas->setObjectName(QStringLiteral("canvas"));
    lblChave = ui.lblChave;
    imgChave = ui.imgChave;
    StatusDescriptografado = ui.StatusDescriptografado;
    StatusCriptografado = ui.StatusCriptografado;
    MemDescriptografar = ui.MemDescriptografar;
    MemCriptografar = ui.MemCriptografar;
    edtChave = ui.edtChave;
    btnSobre = ui.btnSobre;
    btnSair = ui.btnSair;
    btnLimparDescriptografar = ui.btnLimparDescriptografar;
    btnLimparCriptografar = ui.btnLimparCriptografar;
    btnCriptografar = ui.btnCriptografar;
    btnDescriptografar = ui.btnDescriptografar;
    btnLoadFileD = ui.btnLoadFileD;
    btnSaveFileD = ui.btnSaveFileD;
    btnAbrirArquivoC = ui.btnAbrirArquivoC;
    btnSalvarArquivoC = ui.btnSalvarArquivoC;
    // Each side's controls are the ones its names name, so that a side cannot name one control and
    // act on another.
    const auto partsNamed = [this](const Side &side, FileDialog &open, FileDialog &save) {
        return SideParts {m_canvas->findChild<TextArea *>(QLatin1String(side.area)),
                          m_canvas->findChild<StatusIndicator *>(QLatin1String(side.indicator)), &open,
                          &save};
    };
    m_sides.at(static_cast<std::size_t>(Side::Id::Plain)) = partsNamed(kPlainSide, OpenDialog1, SaveDialog1);
    m_sides.at(static_cast<std::size_t>(Side::Id::Cipher)) =
        partsNamed(kCipherSide, OpenDialog2, SaveDialog2);
}

void TfrmVelumo::scaleControls()
{
    // The layout gives positions at 96 dpi; the label and the key picture size themselves.
    ScaleChildGeometry(m_canvas, m_scale);
    for (PictureButton *button : m_canvas->findChildren<PictureButton *>())
        button->setScale(m_scale);
    imgChave->setPixmap(LoadTransparentPicture(imgChave->property("picture").toString()));
    imgChave->resize(imgChave->sizeHint());
    lblChave->resize(lblChave->sizeHint());
    for (QWidget *passive : {static_cast<QWidget *>(lblChave), static_cast<QWidget *>(imgChave)})
        passive->setAttribute(Qt::WA_TransparentForMouseEvents);
    StatusDescriptografado->hide();
    StatusCriptografado->hide();
}

void TfrmVelumo::nameControls()
{
    // Names a screen reader speaks: the caption where there is one, else the control's role.
    MemDescriptografar->setAccessibleName(QStringLiteral("Texto"));
    MemCriptografar->setAccessibleName(QStringLiteral("Texto cifrado"));
    edtChave->setAccessibleName(QStringLiteral("Chave"));
    // The caption labels the key field (labelled-by and label-for); it has no accelerator, so the
    // buddy gives no shortcut. The picture beside it is no second "Chave".
    lblChave->setBuddy(edtChave);
    imgChave->setAccessibleName(QStringLiteral("Desenho de uma chave"));
    StatusDescriptografado->setAccessibleName(QStringLiteral("Texto descriptografado"));
    StatusCriptografado->setAccessibleName(QStringLiteral("Texto criptografado"));
    for (PictureButton *button : m_canvas->findChildren<PictureButton *>())
        button->setAccessibleName(button->text());
    // The two sides have buttons of the same caption; the description says which text each serves.
    for (const Side *side : {&kPlainSide, &kCipherSide}) {
        for (const char *name : {side->clearButton, side->openButton, side->saveButton})
            m_canvas->findChild<PictureButton *>(QLatin1String(name))
                ->setAccessibleDescription(areaOf(*side).accessibleName());
    }
}

void TfrmVelumo::setUpCanvas()
{
    // Window colour behind the controls; the text areas keep their own white.
    m_canvas->setBackgroundRole(QPalette::Button);
    m_canvas->setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setWidget(m_canvas);
    // Moving the focus to a control partly outside the client area scrolls it into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && now->parentWidget() == m_canvas)
            scrollIntoView(*now);
    });
    for (StatusIndicator *indicator : {StatusDescriptografado, StatusCriptografado})
        connect(indicator, &StatusIndicator::visibilityChanged, this, &TfrmVelumo::updateExtent);
}

void TfrmVelumo::routeKeys()
{
    auto *router = new KeyRouter(this); // owned by the window
    // The tab order and the buttons' creation order are the layout's own.
    router->setTabOrder(KeyRouter::tabStopsOf(m_canvas));
    const QList<PictureButton *> buttons =
        m_canvas->findChildren<PictureButton *>(Qt::FindDirectChildrenOnly);
    router->setButtons({buttons.begin(), buttons.end()}, {btnSobre, btnSair});
}

void TfrmVelumo::connectHandlers()
{
    const std::pair<PictureButton *, void (TfrmVelumo::*)()> bindings[] = {
        {btnLimparDescriptografar, &TfrmVelumo::btnLimparDescriptografarClick},
        {btnLimparCriptografar, &TfrmVelumo::btnLimparCriptografarClick},
        {btnSair, &TfrmVelumo::btnSairClick},
        {btnSobre, &TfrmVelumo::btnSobreClick},
        {btnCriptografar, &TfrmVelumo::btnCriptografarClick},
        {btnDescriptografar, &TfrmVelumo::btnDescriptografarClick},
        {btnLoadFileD, &TfrmVelumo::btnLoadFileDClick},
        {btnSaveFileD, &TfrmVelumo::btnSaveFileDClick},
        {btnAbrirArquivoC, &TfrmVelumo::btnAbrirArquivoCClick},
        {btnSalvarArquivoC, &TfrmVelumo::btnSalvarArquivoCClick},
    };
    for (const auto &[button, handler] : bindings)
        ConnectGuarded(button, &QAbstractButton::clicked, this,
                       [this, handler = handler] { (this->*handler)(); });
    // A file dropped onto a text area opens as the side's open button opens a confirmed file; the
    // load runs from the event loop once the drop is over, so that its error box is not shown
    // inside the drag and drop.
    for (const Side *side : {&kPlainSide, &kCipherSide}) {
        connect(
            &areaOf(*side), &TextArea::fileDropped, this,
            [this, side](const QByteArray &path) { RunGuarded([&] { openFile(*side, path); }); },
            Qt::QueuedConnection);
    }
}

void TfrmVelumo::setAboutBox(TfrmSobre *about)
{
    m_about = about;
}

QSize TfrmVelumo::layoutExtent() const
{
    int right = 0;
    int bottom = 0;
    for (QObject *child : m_canvas->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow() || widget->isHidden())
            continue;
        right = std::max(right, widget->geometry().right() + 1);
        bottom = std::max(bottom, widget->geometry().bottom() + 1);
    }
    return {right, bottom};
}

void TfrmVelumo::updateExtent()
{
    m_canvas->resize(layoutExtent());
}

void TfrmVelumo::scrollIntoView(const QWidget &control)
{
    // The whole control, not only its caret as QScrollArea::ensureWidgetVisible has it for a text
    // control; one larger than the client area shows its left or top edge at the client's edge.
    const QRect area = control.geometry();
    const auto scrollAxis = [](QScrollBar *bar, int start, int length, int view) {
        int value = bar->value();
        if (start < value || length > view)
            value = start;
        else if (start + length > value + view)
            value = start + length - view;
        bar->setValue(value);
    };
    scrollAxis(horizontalScrollBar(), area.left(), area.width(), viewport()->width());
    scrollAxis(verticalScrollBar(), area.top(), area.height(), viewport()->height());
}

void TfrmVelumo::showAtStart()
{
    const QSize outer = ScaledRect(QRect(QPoint(0, 0), m_designOuterSize), m_scale).size();
    CentreFrameOn(*this, QGuiApplication::primaryScreen(), Overhang::Refused, outer);
    show();
    activateWindow();
    MemDescriptografar->setFocus(Qt::ActiveWindowFocusReason);
}

void TfrmVelumo::closeEvent(QCloseEvent *event)
{
    // Closing the main window in any way ends the program at once; nothing is asked or saved.
    event->accept();
    Quit();
}

void TfrmVelumo::FormCreate()
{
    MemDescriptografar->setText("");
    MemCriptografar->setText("");
}

void TfrmVelumo::clearSide(const Side &side)
{
    areaOf(side).setText("");
    indicatorOf(side).hide();
}

void TfrmVelumo::btnLimparDescriptografarClick()
{
    clearSide(kPlainSide);
}

void TfrmVelumo::btnLimparCriptografarClick()
{
    clearSide(kCipherSide);
}

void TfrmVelumo::btnSairClick()
{
    close();
}

void TfrmVelumo::btnSobreClick()
{
    if (m_about)
        m_about->showModalFor(this);
}

namespace {

// The key field's text as Windows-1252 bytes, exactly as typed; a character the code page cannot
// hold becomes "?".
std::string keyTextOf(const KeyField *field)
{
    return FromQString(field->text());
}

} // namespace

// The steps both cipher actions share: check the key, and only then read the source and shift it
// into the target. A refused key shows its notice and changes nothing.
void TfrmVelumo::runCipherAction(const Side &target)
{
    const KeyCheckResult check = CheckKeyText(keyTextOf(edtChave)); // a conversion failure leaves here
    if (!check.accepted()) {
        ShowNotice(check.message());
        return;
    }
    // One pass from the source's bytes straight into the storage the target keeps.
    const Shift shift = target.fill;
    const int key = check.key();
    const TextArea &source = areaOf(otherSide(target));
    const BusyCursor busy(static_cast<std::uint64_t>(source.size()));
    areaOf(target).takeTransformOf(
        source, [shift, key](const char *from, char *to, std::size_t size) { shift(from, to, size, key); });
    indicatorOf(target).show();
}

void TfrmVelumo::btnCriptografarClick()
{
    runCipherAction(kCipherSide);
}

void TfrmVelumo::btnDescriptografarClick()
{
    runCipherAction(kPlainSide);
}

// The side's indicator is shown also after a cancelled dialog; a confirmed one opens the file,
// which shows it after the load.
void TfrmVelumo::runOpenAction(const Side &side)
{
    FileDialog &dialog = openDialogOf(side);
    if (dialog.Execute(this))
        openConfirmedName(side, QFile::encodeName(dialog.FileName));
    else
        indicatorOf(side).show();
}

void TfrmVelumo::openConfirmedName(const Side &side, const QByteArray &nativePath)
{
    if (nativePath.isEmpty())
        indicatorOf(side).show();
    else
        openFile(side, nativePath);
}

bool TfrmVelumo::openNamedFile(const Side &side, const QByteArray &nativePath)
{
    bool loaded = false;
    RunGuarded([&] {
        const std::string absolute = AbsoluteName(nativePath.toStdString());
        const QByteArray name(absolute.data(), static_cast<qsizetype>(absolute.size()));
        // As a confirmed dialog does: it proposes the name from then on, also when the load fails.
        openDialogOf(side).FileName = QFile::decodeName(name);
        openConfirmedName(side, name);
        loaded = !name.isEmpty();
    });
    return loaded;
}

void TfrmVelumo::runSaveAction(const Side &side)
{
    FileDialog &dialog = saveDialogOf(side);
    if (dialog.Execute(this) && !dialog.FileName.isEmpty()) {
        const BusyCursor busy(static_cast<std::uint64_t>(areaOf(side).size()));
        SaveTextFile(areaOf(side), dialog.FileName);
    }
}

void TfrmVelumo::openFile(const Side &side, const QByteArray &path)
{
    // A failed load leaves before the indicator is shown. A cipher file is taken byte for byte,
    // so that every key deciphers it back to the text.
    // The size is only a guess at the work; the load itself decides what it reads.
    const BusyCursor busy(ReportedSizeOf(path.toStdString()));
    LoadTextFile(areaOf(side), path, side.lineBreaks);
    indicatorOf(side).show();
}

void TfrmVelumo::btnLoadFileDClick()
{
    runOpenAction(kPlainSide);
}

void TfrmVelumo::btnSaveFileDClick()
{
    runSaveAction(kPlainSide);
}

void TfrmVelumo::btnAbrirArquivoCClick()
{
    runOpenAction(kCipherSide);
}

void TfrmVelumo::btnSalvarArquivoCClick()
{
    runSaveAction(kCipherSide);
}
