// Opens one of the program's file dialogs and writes "open" to standard output once it shows, so
// that a test can kill the process while the dialog is open. Confirms the dialog at once instead
// when given "--confirm NAME". Given "--list FOLDER", opens an open dialog on FOLDER instead, waits
// until the dialog lists every entry of it (or, with "--until NAME", the entry NAME) with its
// type, writes "listed", cancels the dialog and writes "closed" once it is gone.
#include "frame/file_dialog.h"

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTimer>

namespace {

QString argumentAfter(const QStringList &arguments, const QString &option)
{
    const qsizetype at = arguments.indexOf(option);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

void say(const char *what)
{
    std::fputs(what, stdout);
    std::fflush(stdout);
}

// Whether the dialog shows `folder`'s entries, each with its type (the column the file icon
// provider fills): all of them, or the one named `until`.
bool listsFolder(const QFileDialog &dialog, const QString &folder, const QString &until)
{
    const auto *model = dialog.findChild<QFileSystemModel *>();
    if (!model)
        return false;
    const QModelIndex root = model->index(folder);
    const auto typed = [&](const QModelIndex &entry) {
        return !model->data(entry.siblingAtColumn(2)).toString().isEmpty();
    };
    if (!until.isEmpty()) {
        const QModelIndex entry = model->index(QDir(folder).filePath(until));
        return entry.isValid() && entry.parent() == root && typed(entry);
    }
    const qsizetype expected =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
    if (model->rowCount(root) != expected)
        return false;
    for (int row = 0; row < expected; ++row) {
        if (!typed(model->index(row, 0, root)))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString confirmed = argumentAfter(arguments, QStringLiteral("--confirm"));
    const QString listed = argumentAfter(arguments, QStringLiteral("--list"));
    const QString until = argumentAfter(arguments, QStringLiteral("--until"));
    FileDialog dialog = listed.isEmpty()
        ? FileDialog(FileDialog::Kind::Save, QStringLiteral("Text File|*.txt"), QStringLiteral("*.txt"))
        : FileDialog(FileDialog::Kind::Open, QStringLiteral("Todos os Arquivos|*.*"), QStringLiteral("*.*"),
                     QDir(listed).filePath(QStringLiteral("none")));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *shown = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!shown)
            return;
        if (!listed.isEmpty()) {
            if (!listsFolder(*shown, listed, until))
                return;
            poll.stop();
            say("listed\n");
            shown->reject();
            return;
        }
        poll.stop();
        if (!confirmed.isEmpty()) {
            shown->selectFile(confirmed);
            static_cast<QDialog *>(shown)->accept(); // QFileDialog's own accept, which checks the name
            return;
        }
        say("open\n");
    });
    poll.start(10);
    const bool accepted = dialog.Execute(nullptr);
    if (!listed.isEmpty()) {
        say("closed\n");
        return 0;
    }
    return accepted ? 0 : 1;
}
