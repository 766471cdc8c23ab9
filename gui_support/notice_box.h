#pragma once

#include <string>

#include <QDialog>

class QLabel;
class QPushButton;

// The informational message box behind ShowNotice: the title and a close box in its title bar, the
// text in one word-wrapped label "Message", one button "OK" that is both the default and the
// cancel button. Sized to its text and centred on a screen when it is built. Public so that tests
// can show it without a modal loop.
class NoticeBox : public QDialog
{
    Q_OBJECT

public:
    // `text` is Windows-1252 bytes, shown as it stands (never read as rich text).
    explicit NoticeBox(const std::string &text, QWidget *parent = nullptr);

    // Esc, the close box and Alt+F4 end the box exactly as "OK" does, so its caller cannot tell
    // them apart.
    void reject() override;

private:
    void layOut();

    QLabel *m_message;
    QPushButton *m_ok;
};
