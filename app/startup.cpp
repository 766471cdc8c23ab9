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

int RunVelumo(const std::function<void(TfrmVelumo &, TfrmSobre &)> &started)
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
    road.run();
    return 0;
}
