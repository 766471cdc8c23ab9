#pragma once

#include <QDialog>

class BevelPanel;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The About box: product name, version and where new versions are found. Created hidden at
// start-up, shown modally by "Sobre", hidden again on close; it keeps its place and its focus
// between showings.
class TfrmSobre : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSobre(QWidget *parent = nullptr);
    ~TfrmSobre() override;

    // Shows the box modally over `mainWindow` and returns when it is closed. The first showing
    // centres it; later showings leave it where it was.
    void showModalFor(QWidget *mainWindow);

    BevelPanel *Panel1;
    QLabel *ProgramIcon;
    QLabel *ProductName;
    QLabel *Version;
    QPushButton *OKButton;
    QPlainTextEdit *memSites;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void OKButtonClick();
    void placeAtFirstShowing(QWidget *mainWindow);

    bool m_placed = false;
};
