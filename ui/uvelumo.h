#pragma once

#include "frame/file_dialog.h"
#include "ui/text_files.h"

#include <QScrollArea>

class PictureButton;
class QLabel;
class QLineEdit;
class StatusIndicator;
class TextArea;
class TfrmSobre;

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

    // One side of the window: the plain text on the left, the cipher text on the right. Each has
    // its text area and indicator, its open, save and clear buttons, its two dialogs, the cipher
    // button that writes it from the other side, and the way its open treats line breaks. The names
    // are the controls' objectNames.
    struct Side
    {
        const char *name; // "Plain" or "Cipher"
        const char *area;
        const char *indicator;
        const char *openButton;
        const char *saveButton;
        const char *clearButton;
        const char *fillButton; // the cipher button whose result goes into this side's area
        FileDialog TfrmVelumo::*openDialog;
        FileDialog TfrmVelumo::*saveDialog;
        LineBreaks lineBreaks; // a cipher text keeps its bytes, a plain text gets CR LF breaks
        TextArea *TfrmVelumo::*textArea;
        StatusIndicator *TfrmVelumo::*statusIndicator;
    };
    static const Side kPlainSide;
    static const Side kCipherSide;
    // A side is known by its area, so that a copy of a side (a test's row) is the same side.
    static const Side &otherSide(const Side &side)
    {
        return side.textArea == kPlainSide.textArea ? kCipherSide : kPlainSide;
    }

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
    QLineEdit *edtChave;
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

    TextArea &areaOf(const Side &side) const { return *(this->*side.textArea); }
    StatusIndicator &indicatorOf(const Side &side) const { return *(this->*side.statusIndicator); }

    // What a side's open button does with a confirmed file, and a file dropped onto the side's
    // text area: load it into the area, then show the side's indicator. Failures propagate.
    void openFile(const Side &side, const QByteArray &path);
    void runOpenAction(const Side &side);
    void runSaveAction(const Side &side);
    void clearSide(const Side &side);
    // Checks the key, then writes the other side's text, shifted, into `target`.
    void runCipherAction(const Side &target);

    void updateExtent();
    void scrollIntoView(const QWidget &control);
    void connectHandlers();

    QWidget *m_canvas;
    TfrmSobre *m_about = nullptr;
    qreal m_scale = 1.0;
    QSize m_designOuterSize; // the layout's size at 96 dpi, frame and title bar included
};
