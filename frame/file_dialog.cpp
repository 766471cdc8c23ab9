#include "frame/file_dialog.h"

#include "core/exception.h"
#include "frame/placement.h"
#include "frame/title_bar.h"
#include "platform/descriptors.h"
#include "platform/window_manager.h"
#include "platform/x11_connection.h"

#include <cstring>
#include <utility>

#include <QApplication>
#include <QBackingStore>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

namespace {

// Qt's dialog keeps its folder history and last folder in the user's "QtProject" settings. This
// program keeps nothing between runs, so while one of its dialogs lives, user settings are read
// from and written below "/dev/null", which is no folder: nothing can be made there, whoever runs
// the program, so the dialog finds no settings and its saving fails quietly. No folder is made for
// this either, so none is left behind even when the program is killed while a dialog is open.
// Declared before the dialog, so that the dialog's saving as it is destroyed goes there too.
class NoUserSettings
{
public:
    NoUserSettings() { setUserPath(QStringLiteral("/dev/null")); }
    ~NoUserSettings()
    {
        setUserPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    NoUserSettings(const NoUserSettings &) = delete;
    NoUserSettings &operator=(const NoUserSettings &) = delete;

private:
    static void setUserPath(const QString &path)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
    }
};

// What Qt's dialog and the action after it need of file descriptors. At its first showing the
// dialog takes four more than the idle program holds (the wakeup descriptors of its file system
// thread's event loop, the file system watcher's), two of them for good; short of them GLib ends
// the process ("Creating pipes for GWakeup: Too many open files") or the dialog hangs. Twice that
// leaves room for the file the action then opens.
constexpr int kDialogDescriptors = 8;

// Type names for the files a dialog lists, decided from each name and what stat told the dialog,
// never from a file's content. Qt's own provider asks the MIME database, which reads a file whose
// name does not settle its type, on the thread that lists it; a file whose read blocks (as root,
// /proc/kmsg; a hung network or FUSE file) would then freeze the program for good. The icons are
// Qt's own, which come from the kind of entry alone; no folder's own icon file is read either.
class NameOnlyIconProvider : public QFileIconProvider
{
public:
    NameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }

    // As Qt names the kinds, with a regular file's type taken from its name alone.
    QString type(const QFileInfo &info) const override
    {
        if (info.isFile()) {
            // Only the last part of the name, so that not even the file is looked at.
            const QMimeType type = m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
            return type.comment().isEmpty() ? type.name() : type.comment();
        }
        return QFileIconProvider::type(info);
    }

private:
    QMimeDatabase m_types;
};

// Qt's dialog, noting as it closes the window manager's frame around it: once the dialog is hidden
// the window manager lets go of it, and the frame can no longer be found from it.
class NotedFrameDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    WId frame() const { return m_frame; }

    void done(int result) override
    {
        m_frame = FrameOf(winId());
        QFileDialog::done(result);
    }

private:
    WId m_frame = 0;
};

// Puts the window's whole picture on the screen, not only what was last painted anew: into the
// window and into each of its native children, which have windows of their own on the display and
// take their parts of the one picture. The server's news that the part under a dialog shows again
// brings the same, but Qt hears it on a thread of its own, which on a busy machine may fall behind
// until the work has begun.
void showWholePicture(QWidget &window)
{
    QBackingStore *picture = window.backingStore();
    if (!picture)
        return;
    QList<QWidget *> windows {&window};
    for (QWidget *child : window.findChildren<QWidget *>())
        if (child->internalWinId() && child->isVisible())
            windows.append(child);
    for (QWidget *shown : windows)
        if (QWindow *handle = shown->windowHandle())
            picture->flush(QRegion(shown->rect()), handle, shown->mapTo(&window, QPoint()));
}

// A confirmed dialog is followed by an open or a save, which holds the event loop for as long as it
// takes: the dialog, hidden by now, leaves the screen first, and the windows it covered show that
// part again. Without a compositor the screen would show the dialog's picture until the work ends,
// under the wait cursor, as if the choice had not been taken.
void leaveTheScreen(const NotedFrameDialog &dialog)
{
    constexpr auto kNoInput = QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;
    // Lets the hiding reach the display server; a Wayland compositor then shows what lies under
    // the dialog by itself.
    QCoreApplication::processEvents(kNoInput);
    // On X11 the window manager takes the frame away; only then is the part under it the windows'
    // own to show.
    WaitUntilFrameGone(dialog.frame());
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == &dialog || !window->isVisible())
            continue;
        // Whatever is pending is painted into the window's picture first.
        window->repaint();
        showWholePicture(*window);
    }
    SyncWithX11();
}

FileDialog::Answer &testAnswer()
{
    static FileDialog::Answer answer;
    return answer;
}
} // namespace

FileDialog::FileDialog(Kind kind, QString filter, QString defaultExt, QString fileName)
    : Filter(std::move(filter))
    , DefaultExt(std::move(defaultExt))
    , FileName(std::move(fileName))
    , m_kind(kind)
{}

FileDialog::ScopedTestAnswer::ScopedTestAnswer(Answer answer)
    : ScopedOverride(testAnswer(), std::move(answer))
{}

QString FileDialog::qtNameFilter() const
{
    const qsizetype bar = Filter.indexOf(QLatin1Char('|'));
    const QString description = bar < 0 ? Filter : Filter.left(bar);
    QString pattern = bar < 0 ? QStringLiteral("*") : Filter.mid(bar + 1);
    // "*.*" means every file, also those without a dot in their name.
    if (pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    return QStringLiteral("%1 (%2)").arg(description, pattern);
}

QString FileDialog::qtDefaultSuffix() const
{
    QString ext = DefaultExt;
    if (ext.startsWith(QLatin1String("*.")))
        ext = ext.mid(2);
    if (ext == QLatin1String("*"))
        return QString();
    return ext;
}

bool FileDialog::Execute(QWidget *parent)
{
    // A process at its limit of open files gets the system's own words for it, and goes on.
    if (const auto shortage = DescriptorShortage(kDialogDescriptors))
        throw Exception(std::strerror(*shortage));
    std::optional<QString> chosen;
    if (testAnswer()) {
        chosen = testAnswer()(*this);
    } else {
        // Qt's own dialog rather than the desktop's, so that placement, the filter list and the
        // "no overwrite question" setting behave the same everywhere.
        const NoUserSettings settings;
        // Declared before the dialog, which uses it until it is destroyed.
        NameOnlyIconProvider icons;
        NotedFrameDialog dialog(parent);
        dialog.setIconProvider(&icons);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setAcceptMode(m_kind == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        // No check that the file exists: a name typed into an open dialog goes to the load as it is.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(qtNameFilter());
        dialog.setDefaultSuffix(qtDefaultSuffix());
        if (!FileName.isEmpty()) {
            const QFileInfo proposed(FileName);
            if (proposed.isAbsolute())
                dialog.setDirectory(proposed.absolutePath());
            dialog.selectFile(proposed.isAbsolute() ? proposed.fileName() : FileName);
        }

        AddOwnTitleBar(dialog, TitleBar::Icon::Window);
        // Horizontally centred on the monitor of the active window, the top edge at a third of
        // the height the dialog leaves free there; the dialog counts with its frame.
        dialog.resize(dialog.sizeHint());
        PlaceFrame(dialog, *ScreenForNewBox(), [](const QRect &monitor, QSize outer) {
            return QPoint(monitor.left() + (monitor.width() - outer.width()) / 2,
                          monitor.top() + (monitor.height() - outer.height()) / 3);
        });

        ClosePopupsWhenFinished(dialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().constFirst();
            leaveTheScreen(dialog);
        }
    }
    if (!chosen)
        return false;
    FileName = QFileInfo(*chosen).absoluteFilePath();
    return true;
}
