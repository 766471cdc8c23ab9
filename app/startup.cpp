#include "app/startup.h"

#include "frame/application_title.h"
#include "frame/qt_translations.h"
#include "frame/quit.h"
#include "frame/text_codec.h"
#include "frame/title_bar.h"
#include "ui/usobre.h"
#include "ui/uvelumo.h"
#include "ui/version.h"
#include "widgets/pictures.h"

#include <memory>

#include <QApplication>
#include <QIcon>
#include <QTimer>

namespace {

// The command line's files open once the event loop runs, so that the window is on screen first;
// one after the other, so that a failure's error box is answered before the next file opens.
void OpenFilesOnceShown(TfrmVelumo &frmVelumo, const std::vector<CommandLine::File> &files)
{
    if (files.empty())
        return;
    QTimer::singleShot(0, &frmVelumo, [&frmVelumo, files] {
        for (const CommandLine::File &file : files) {
            const TfrmVelumo::Side &side =
                file.side == CommandLine::Side::Cipher ? TfrmVelumo::kCipherSide : TfrmVelumo::kPlainSide;
            frmVelumo.openNamedFile(side, file.path);
        }
    });
}

} // namespace

int RunVelumo(const std::function<void(TfrmVelumo &, TfrmSobre &)> &started,
              const std::vector<CommandLine::File> &files)
{
    // The title names the program to the desktop (window class, icon name); the main window's
    // title bar shows its own caption.
    QCoreApplication::setApplicationName(ToQString(ApplicationTitle()));
    // Wayland and X11 desktops find the icon and name through the desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral(VELUMO_DESKTOP_ID));
    InitPictureResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/main_icon.xpm")));

    // Qt's own texts (the edit menu, the file dialogs) in the user's language, where installed.
    const QtTranslations qtTranslations;

    // Whether the windows carry title bars of their own is settled before the first is made.
    OwnTitleBars();

    // The windows in creation order: the road destroys them in reverse, the About box first.
    QuitRoad road;
    auto &frmVelumo = road.add(std::make_unique<TfrmVelumo>());
    auto &frmSobre = road.add(std::make_unique<TfrmSobre>());
    frmVelumo.setAboutBox(&frmSobre);
    frmVelumo.showAtStart();
    if (started)
        started(frmVelumo, frmSobre);
    OpenFilesOnceShown(frmVelumo, files);
    road.run();
    return 0;
}
