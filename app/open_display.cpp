#include "app/open_display.h"

#include "app/console.h"

#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QFileInfo>

namespace {

struct HeldMessage
{
    QtMsgType type;
    // Qt's contexts point at static texts (source files, functions, category names).
    const char *file;
    int line;
    const char *function;
    const char *category;
    QString text;
};

// The messages Qt gives while it opens the display, held until it has opened one.
std::vector<HeldMessage> &held()
{
    static std::vector<HeldMessage> messages;
    return messages;
}
const char *g_program = "velumo";

void holdOrEnd(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        PrintText(STDERR_FILENO,
                  QFileInfo(QString::fromLocal8Bit(g_program)).fileName()
                      + QStringLiteral(": cannot open a display: no X display or "
                                       "Wayland compositor could be reached\n"));
        ::_exit(1);
    }
    held().push_back({type, context.file, context.line, context.function, context.category, text});
}

} // namespace

std::unique_ptr<QApplication> OpenDisplay(const char *program)
{
    g_program = program;
    static int argc = 1;
    static char *argv[] = {const_cast<char *>(program), nullptr};
    const QtMessageHandler before = qInstallMessageHandler(holdOrEnd);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(before);
    for (const HeldMessage &message : std::exchange(held(), {})) {
        const QMessageLogContext context(message.file, message.line, message.function, message.category);
        if (before)
            before(message.type, context, message.text);
        else
            qt_message_output(message.type, context, message.text);
    }
    return application;
}
