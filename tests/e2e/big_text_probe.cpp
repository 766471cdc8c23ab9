// The main window with a screen reader's bus on and a limited address space: opens one file on the
// plain side through the real button and says what came of it, then runs until "Sair" is pressed,
// so that a screen reader can ask for the text meanwhile.
//
//   big_text_probe FILE ADDRESS-SPACE-MiB
//
// Prints "loaded N" (the area holds the file's N bytes and no box was shown) or "refused: TEXT"
// (the error box was shown and the area kept its text), or exits with 1 for any other outcome.
#include "frame/file_dialog.h"
#include "frame/message_boxes.h"
#include "ui/uvelumo.h"
#include "widgets/picture_button.h"
#include "widgets/text_area/text_area.h"

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true; // the sanitizer's shadow memory needs far more address space
#else
constexpr bool kSanitized = false;
#endif

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: big_text_probe FILE ADDRESS-SPACE-MiB\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    // The C library gives a thread that finds the heap busy a heap of its own, each a 64 MiB
    // reservation of address space: how many there are depends on how the threads meet, and on a
    // loaded machine they meet often enough to use up the limit below (a thread that cannot start,
    // an allocation that fails outside any handler). One heap keeps the address space the same on
    // every run.
    mallopt(M_ARENA_MAX, 1);
    if (!kSanitized) {
        const rlim_t limit = std::strtoull(argv[2], nullptr, 10) << 20;
        const rlimit space {limit, limit};
        if (setrlimit(RLIMIT_AS, &space) != 0) {
            std::perror("setrlimit");
            return 2;
        }
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // The bridge to the accessibility bus comes up once the bus has answered.
    QDeadlineTimer deadline(15000);
    while (!QAccessible::isActive() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!QAccessible::isActive()) {
        std::fprintf(stderr, "accessibility did not come on\n");
        return 2;
    }

    std::vector<std::string> boxes;
    const ScopedMessageBoxHooks recordBoxes(
        {[&](const std::string &, const std::string &text) { boxes.push_back(text); },
         [&](const std::string &, const std::string &text) {
             boxes.push_back(text);
         }});
    bool answered = false;
    const FileDialog::ScopedTestAnswer answer([&](const FileDialog &) -> std::optional<QString> {
        if (answered)
            return std::nullopt;
        answered = true;
        return path;
    });

    TfrmVelumo window;
    window.showAtStart();
    auto *plain = window.findChild<TextArea *>(QStringLiteral("MemDescriptografar"));
    auto *open = window.findChild<PictureButton *>(QStringLiteral("btnLoadFileD"));
    if (!plain || !open) {
        std::fprintf(stderr, "the main window lacks its plain-text area or its open button\n");
        return 2;
    }
    plain->setText("antes");
    open->click();

    const std::string held = plain->text();
    const auto size = static_cast<std::size_t>(QFileInfo(path).size());
    if (boxes.empty() && held.size() == size) {
        std::printf("loaded %zu\n", size);
    } else if (boxes.size() == 1 && held == "antes") {
        std::printf("refused: %s\n", boxes.front().c_str());
    } else {
        std::printf("boxes %zu, area holds %zu bytes of %zu\n", boxes.size(), held.size(), size);
        return 1;
    }
    std::fflush(stdout);
    return app.exec();
}
