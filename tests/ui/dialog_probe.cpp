// Opens one of the program's file dialogs and writes "open" to standard output once it shows, so
// that a test can kill the process while the dialog is open. Confirms the dialog at once instead
// when given "--confirm NAME".
#include "frame/file_dialog.h"

#include <cstdio>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype confirm = arguments.indexOf(QStringLiteral("--confirm"));
    FileDialog dialog(FileDialog::Kind::Save, QStringLiteral("Text File|*.txt"), QStringLiteral("*.txt"));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *shown = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!shown)
            return;
        poll.stop();
        if (confirm >= 0 && confirm + 1 < arguments.size()) {
            shown->selectFile(arguments.at(confirm + 1));
            static_cast<QDialog *>(shown)->accept(); // QFileDialog's own accept, which checks the name
            return;
        }
        std::fputs("open\n", stdout);
        std::fflush(stdout);
    });
    poll.start(10);
    return dialog.Execute(nullptr) ? 0 : 1;
}
