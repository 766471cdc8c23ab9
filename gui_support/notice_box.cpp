#include "gui_support/notice_box.h"

#include "core/windows1252.h"
#include "gui_support/application_title.h"
#include "gui_support/box_support.h"
#include "gui_support/window_manager.h"

#include <algorithm>
#include <climits>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

QString onScreen(const std::string &bytes)
{
    return QString::fromStdU16String(cp1252::decode(bytes));
}

// value * numerator / denominator, rounded to the nearest pixel.
int scaled(int value, int numerator, int denominator)
{
    return (value * numerator + denominator / 2) / denominator;
}

} // namespace

NoticeBox::NoticeBox(const std::string &text, QWidget *parent)
    // The title and a close box, nothing else: without CustomizeWindowHint Qt adds the window menu.
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::MSWindowsFixedSizeDialogHint)
    , m_message(new QLabel(this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName("NoticeBox");
    setWindowTitle(onScreen(ApplicationTitle()));
    setFont(QApplication::font("QMessageBox"));

    m_message->setObjectName("Message");
    m_message->setFont(font());
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_message->setText(onScreen(text));

    m_ok->setObjectName("OK");
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    new BoxCopyShortcut(this, ApplicationTitle(), text, {"OK"});
    new NormalStateKeeper(this);

    layOut();
    ShowExactTitle(*this, windowTitle());
    ShowNoIcon(*this);
    m_ok->setFocus(Qt::OtherFocusReason);
}

void NoticeBox::reject()
{
    accept();
}

void NoticeBox::layOut()
{
    // Every size follows the font's average character width w and line height h.
    const QFontMetrics metrics(m_message->font());
    const int w = metrics.averageCharWidth();
    const int h = metrics.height();
    const int sideMargin = 2 * w;
    const int topMargin = h;
    const int gap = scaled(h, 5, 4);
    const int buttonHeight = scaled(h, 7, 4);
    const int buttonWidth = std::max(scaled(w, 25, 2), metrics.horizontalAdvance(m_ok->text()) + 8);

    // Wrapped at word boundaries only: a word longer than the wrap width stays whole and the
    // measured rectangle grows past the wrap width with it.
    const QScreen *primary = QGuiApplication::primaryScreen();
    const int wrapWidth = primary ? primary->geometry().width() / 2 : 320;
    const auto measure = [&](int width) {
        return metrics.boundingRect(QRect(0, 0, width, INT_MAX / 2),
                                    Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_message->text());
    };
    const int textWidth = measure(wrapWidth).width();
    // The label breaks its lines at its own width, which a long word makes wider than the wrap
    // width; lines that were apart at the wrap width may meet there. Its height is what it draws.
    const QRect drawn = measure(textWidth);
    const int textHeight = std::max(drawn.height(), h); // an empty text still keeps its line

    const int clientWidth = std::max(textWidth, buttonWidth) + 2 * sideMargin;
    const int buttonTop = topMargin + textHeight + gap;
    const int clientHeight = buttonTop + buttonHeight + topMargin;

    m_message->setGeometry(sideMargin, topMargin, textWidth, textHeight);
    m_ok->setGeometry((clientWidth - buttonWidth) / 2, buttonTop, buttonWidth, buttonHeight);
    setFixedSize(clientWidth, clientHeight);

    if (const QScreen *screen = ScreenForNewBox()) {
        const QRect area = screen->geometry();
        PlaceFrame(*this, [area](QSize outer) { return CentredTopLeft(area, outer); });
    }
}
