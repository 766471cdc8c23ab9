#pragma once

#include "frame/file_dialog.h"
#include "ui/text_files.h"

#include <array>
#include <cstddef>

#include <QScrollArea>

class KeyField;
class PictureButton;
class QLabel;
class StatusIndicator;
class TextArea;
class TfrmSobre;
namespace Ui {
class TfrmVelumo;
}

// The main window. Its controls sit on a canvas inside the window's own scroll area, so that a
// client area smaller than the layout scrolls it as one instead of squeezing it.
class TfrmVelumo : public QScrollArea
{
    Q_OBJECT
public:
    explicit TfrmVelumo(QWidget *parent = nullptr);
    ~TfrmVelumo() override;

    // The About box that "Sobre" shows; it lives beside the window, created after it.
    void setAboutBox(TfrmSobre *about);

    // The first showing: placed by the centring rule, then shown, the focus in the plain-text area.
    void showAtStart();

    // The layout's extent: the greatest right and bottom edges of the visible controls.
    QSize layoutExtent() const;
    qreal layoutScale() const { return m_scale; }

    // The shift that writes one side's text from the other's: `size` bytes from `source` into
    // `target`, by `key`.
    using Shift = void (*)(const char *source, char *target, std::size_t size, int key);

    // One side of the window: the plain text on the left, the cipher text on the right. A side is a
    // value: the objectNames of its text area, indicator and buttons, how its open treats line
    // breaks, and the shift that fills it from the other side. Its dialogs are the window's; the
    // window finds them, and the side's controls, by the side's id.
    struct Side
    {
        enum class Id { Plain, Cipher };
        Id id;
        const char *name; // "Plain" or "Cipher"
        const char *area;
        const char *indicator;
        const char *openButton;
        const char *saveButton;
        const char *clearButton;
        const char *fillButton; // the cipher button whose result goes into this side's area
        LineBreaks lineBreaks; // a cipher text keeps its bytes, a plain text gets CR LF breaks
        Shift fill; // enciphering fills the cipher side, deciphering the plain side
    };
    static const Side kPlainSide;
    static const Side kCipherSide;
    static const Side &otherSide(const Side &side)
    {
        return side.id == Side::Id::Plain ? kCipherSide : kPlainSide;
    }

    // The side's open and save dialogs.
    FileDialog &openDialogOf(const Side &side) { return *partsOf(side).openDialog; }
    FileDialog &saveDialogOf(const Side &side) { return *partsOf(side).saveDialog; }

    // Opens the file `nativePath` names (the system's bytes, UTF-8 or not; a relative name is taken
    // inside the working folder) on `side`, as the side's "Abrir Arquivo" does once its dialog is
    // confirmed on that name: the dialog proposes the absolute name from then on, the side's
    // line-break rule applies, its indicator shows after the load, and a failure shows in the
    // error box. True when the file was loaded.
    bool openNamedFile(const Side &side, const QByteArray &nativePath);

    // The file dialogs, each remembering its own FileName.
    FileDialog OpenDialog1 {FileDialog::Kind::Open, QStringLiteral("Todos os Arquivos|*.*"),
                            QStringLiteral("*.*")};
    FileDialog OpenDialog2 {FileDialog::Kind::Open, QStringLiteral("Arquivos VLM|*.vlm"),
                            QStringLiteral("*.vlm")};
    FileDialog SaveDialog1 {FileDialog::Kind::Save, QStringLiteral("Text File|*.txt"),
                            QStringLiteral("*.txt"), QStringLiteral(".txt")};
    FileDialog SaveDialog2 {FileDialog::Kind::Save, QStringLiteral("Arquivos VLM|*.vlm"),
                            QStringLiteral("*.vlm")};

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Controls, in the layout's creation order; tests and tools find them by objectName.
    QLabel *lblChave;
    QLabel *imgChave;
    StatusIndicator *StatusDescriptografado;
    StatusIndicator *StatusCriptografado;
    TextArea *MemDescriptografar;
    TextArea *MemCriptografar;
    KeyField *edtChave;
    PictureButton *btnSobre;
    PictureButton *btnSair;
    PictureButton *btnLimparDescriptografar;
    PictureButton *btnLimparCriptografar;
    PictureButton *btnCriptografar;
    PictureButton *btnDescriptografar;
    PictureButton *btnLoadFileD;
    PictureButton *btnSaveFileD;
    PictureButton *btnAbrirArquivoC;
    PictureButton *btnSalvarArquivoC;

    // Handlers.
    void btnCriptografarClick();
    void btnDescriptografarClick();
    void btnLoadFileDClick();
    void btnSaveFileDClick();
    void FormCreate();
    void btnAbrirArquivoCClick();
    void btnSalvarArquivoCClick();
    void btnSairClick();
    void btnSobreClick();
    void btnLimparDescriptografarClick();
    void btnLimparCriptografarClick();

    // What a side is made of in this window, found by its id.
    struct SideParts
    {
        TextArea *area;
        StatusIndicator *indicator;
        FileDialog *openDialog;
        FileDialog *saveDialog;
    };
    std::array<SideParts, 2> m_sides {};
    const SideParts &partsOf(const Side &side) const { return m_sides.at(static_cast<std::size_t>(side.id)); }
    TextArea &areaOf(const Side &side) const { return *partsOf(side).area; }
    StatusIndicator &indicatorOf(const Side &side) const { return *partsOf(side).indicator; }

    // The side's open once its dialog is confirmed on `nativePath`: an empty name loads nothing
    // and shows the indicator, as a cancel does.
    void openConfirmedName(const Side &side, const QByteArray &nativePath);
    // What a side's open does with a named file, and a file dropped onto the side's text area: load
    // it into the area, then show the side's indicator. Failures propagate.
    void openFile(const Side &side, const QByteArray &path);
    void runOpenAction(const Side &side);
    void runSaveAction(const Side &side);
    void clearSide(const Side &side);
    // Checks the key, then writes the other side's text, shifted, into `target`.
    void runCipherAction(const Side &target);

    // The steps of building the window, in the order the constructor takes them.
    void takeControls(const Ui::TfrmVelumo &ui);
    void scaleControls();
    void nameControls();
    void setUpCanvas();
    void routeKeys();
    void connectHandlers();
    void keepPoolTidy();

    void updateExtent();
    void scrollIntoView(const QWidget &control);

    QWidget *m_canvas;
    TfrmSobre *m_about = nullptr;
    qreal m_scale = 1.0;
    QSize m_designOuterSize; // the layout's size at 96 dpi, frame and title bar included
};
