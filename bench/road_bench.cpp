// The user's road at scale, through the real window offscreen: open a text file into the plain
// area, encipher it, save the cipher text, open that file on the cipher side and decipher it. Each
// step runs through its button's handler, the file dialogs answered by the test hook, and includes
// the repaint that follows. Each step is timed beside the best bare program doing the same work in
// the same repetition, in one pass as the program makes its own: read(2) in parts into fresh memory
// advised for huge pages, each part's lines indexed as it comes, for an open (for lone CR bytes, a
// read in parts that expands and indexes as it goes, since each gains an LF); an out-of-place add
// into fresh huge-page memory that indexes each part it made, for a cipher action; create, write in
// 4 MiB blocks (as dd bs=4M), fsync and rename for a save. The first repetition meets memory the
// process never had (which the host may first have to hand back); bench/run shows
// it beside the median of the settled ones.
//
// The road runs on 100 MiB of 80-column lines; the open and the encipher also run on the shapes
// that strain a line index: 50 million empty lines, 100 MiB of lone CR bytes (which become 105
// million CR LF lines on the plain side) and one line of 500 MiB. Then a keystroke in the plain
// area after opening a 1 KiB file, each shape and a 1 GiB file, and how long opening the 1 GiB
// file keeps the window busy; the 1 GiB file needs a gigabyte of disk and some seconds, and is left
// out when the environment sets VELUMO_BENCH_SKIP_1GIB. bench/run prints the ratios.
//
// `--peak-memory <shape>` runs in a fresh process instead and prints, with the file's size and the
// size of the text the plain area holds, the resident set before, after opening and enciphering,
// and (for the 80-column file, which runs the whole road) the peak resident set of the road
// (getrusage ru_maxrss), as JSON. `--fresh <step>` runs one step that allocates for the text in a
// fresh process after the memory was idle, beside its bare program (bench/fresh_step.h); `--fresh-steps`
// lists them, and `--fresh-x-steps` those another program takes part in through the X server.
#include "bench/bare_fresh_memory.h"
#include "bench/bare_read.h"
#include "bench/fresh_step.h"
#include "frame/file_dialog.h"
#include "frame/message_boxes.h"
#include "ui/uvelumo.h"
#include "widgets/key_field.h"
#include "widgets/picture_button.h"
#include "widgets/text_area/text_area.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;
constexpr std::size_t kFileSize = 100 * kMiB;
constexpr std::size_t kBigFileSize = 1024 * kMiB;
// Key 7 keeps every byte of the texts below clear of 0, CR and LF, so the saved cipher text opens
// again byte for byte and both areas hold the full text.
constexpr int kKey = 7;

// A file the plain side opens, and the text the plain area then holds.
struct Shape
{
    const char *name;
    std::size_t fileSize;
    std::size_t textSize; // lone CR bytes each gain an LF
    QString path;
};

struct Road
{
    QTemporaryDir folder;
    Shape shapes[4] = {{"lines80", kFileSize, kFileSize, {}},
                       {"short50M", 100'000'000, 100'000'000, {}},
                       {"loneCr", kFileSize, 2 * kFileSize, {}},
                       {"oneLine500MiB", 500 * kMiB, 500 * kMiB, {}}};
    QString cipherPath;
    QString barePath;
    // 1 KiB of each shape, for the keystroke beside the large files of that shape.
    Shape smallShapes[4] = {{"lines80", kKiB, kKiB, {}},
                            {"short50M", kKiB, kKiB, {}},
                            {"loneCr", kKiB, 2 * kKiB, {}},
                            {"oneLine500MiB", kKiB, kKiB, {}}};
    QString bigPath; // 1 GiB, or empty when left out
    QString nextPlainOpen; // the file the plain side's open dialog answers with; the road's if empty
    QString plainHolds; // the file the plain area holds, as far as the benchmarks know
    std::string failure; // the first failure any step showed
    // Boxes and dialogs are answered while the road is set up; the window goes before them.
    std::optional<ScopedMessageBoxHooks> boxes;
    std::optional<FileDialog::ScopedTestAnswer> dialogs;
    std::unique_ptr<TfrmVelumo> window;
};

Road *road = nullptr;

Shape &lines80()
{
    return road->shapes[0];
}

// Writes `size` bytes that `fill` makes piece by piece, so that a large file never sits whole in
// memory here.
template<typename Fill>
void writeFile(const QString &path, std::size_t size, Fill &&fill)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    std::string piece;
    std::size_t written = 0;
    while (written < size) {
        piece.clear();
        fill(piece, std::min(size - written, 16 * kMiB));
        if (file.write(piece.data(), qint64(piece.size())) != qint64(piece.size())) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        written += piece.size();
    }
}

// 80 printable columns and CR LF per line, the letters varied so that nothing repeats in step
// with the line length.
void writeTextFile(const QString &path, std::size_t size)
{
    unsigned seed = 12345;
    std::size_t column = 0;
    writeFile(path, size, [&](std::string &piece, std::size_t room) {
        while (piece.size() < room) {
            if (column == 80 && room - piece.size() >= 2) {
                piece += "\r\n";
                column = 0;
                continue;
            }
            seed = seed * 1103515245u + 12345u;
            piece.push_back(static_cast<char>(' ' + (seed >> 16) % 95));
            ++column;
        }
    });
}

void writeShape(const Shape &shape)
{
    const std::string name = shape.name;
    if (name == "lines80") {
        writeTextFile(shape.path, shape.fileSize);
    } else if (name == "short50M") {
        writeFile(shape.path, shape.fileSize, [](std::string &piece, std::size_t room) {
            for (std::size_t i = 0; i + 2 <= room; i += 2)
                piece += "\r\n";
        });
    } else if (name == "loneCr") {
        writeFile(shape.path, shape.fileSize,
                  [](std::string &piece, std::size_t room) { piece.append(room, '\r'); });
    } else {
        unsigned seed = 777;
        writeFile(shape.path, shape.fileSize, [&](std::string &piece, std::size_t room) {
            for (std::size_t i = 0; i < room; ++i) {
                seed = seed * 1103515245u + 12345u;
                piece.push_back(static_cast<char>(' ' + (seed >> 16) % 95));
            }
        });
    }
}

// "100MiB" for a whole number of MiB, "100MB" for a whole number of megabytes.
std::string sizeName(std::size_t bytes)
{
    if (bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + "MiB";
    return std::to_string(bytes / 1'000'000) + "MB";
}

// The road window's control of that objectName.
template<typename T>
T *control(const char *name)
{
    T *widget = road->window->findChild<T *>(QLatin1String(name));
    if (!widget) {
        std::fprintf(stderr, "the main window has no %s\n", name);
        std::exit(1);
    }
    return widget;
}

TextArea *plainArea()
{
    return control<TextArea>("MemDescriptografar");
}

TextArea *cipherArea()
{
    return control<TextArea>("MemCriptografar");
}

// Writes the files a run needs: all shapes, or only the named one.
void setUpRoad(const char *onlyShape, bool withBigFile)
{
    road = new Road;
    if (!road->folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        std::exit(1);
    }
    for (Shape &shape : road->shapes) {
        shape.path = road->folder.filePath(QString::fromLatin1(shape.name) + QStringLiteral(".txt"));
        if (!onlyShape || std::strcmp(onlyShape, shape.name) == 0)
            writeShape(shape);
    }
    road->cipherPath = road->folder.filePath(QStringLiteral("cipher.vlm"));
    road->barePath = road->folder.filePath(QStringLiteral("bare.out"));
    for (Shape &shape : road->smallShapes) {
        shape.path = road->folder.filePath(QString::fromLatin1(shape.name) + QStringLiteral(".small.txt"));
        writeShape(shape);
    }
    if (withBigFile) {
        road->bigPath = road->folder.filePath(QStringLiteral("big.txt"));
        writeTextFile(road->bigPath, kBigFileSize);
    }

    road->boxes.emplace(MessageBoxHooks {[](const std::string &, const std::string &text) {
                                             if (road->failure.empty())
                                                 road->failure = "notice: " + text;
                                         },
                                         [](const std::string &, const std::string &text) {
                                             if (road->failure.empty())
                                                 road->failure = text;
                                         }});
    // Each dialog is confirmed on the road's file for its side.
    road->dialogs.emplace([](const FileDialog &dialog) -> std::optional<QString> {
        if (&dialog == &road->window->OpenDialog1 && !road->nextPlainOpen.isEmpty())
            return road->nextPlainOpen;
        const bool plainSide = &dialog == &road->window->OpenDialog1 || &dialog == &road->window->SaveDialog1;
        return plainSide ? lines80().path : road->cipherPath;
    });
    road->window = std::make_unique<TfrmVelumo>();
    road->window->showAtStart();
    control<KeyField>("edtChave")->setText(QString::number(kKey));
    QApplication::processEvents();
}

void tearDownRoad()
{
    delete road;
    road = nullptr;
}

// A press of the button and the paint that follows it.
void press(PictureButton *button)
{
    button->click();
    QApplication::processEvents();
}

// Counts the paints a widget gets.
class PaintCount : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A press of the button up to the paint that shows its result in `shows` (none for a save): the
// events it posts, the paint among them, which the loop delivers before it turns to idle work. The
// idle work (a large text's lines measured a part at a time, each part well under a millisecond)
// follows in paired(), untimed.
void pressUntilShown(PictureButton *button, TextArea *shows)
{
    PaintCount count;
    if (shows)
        shows->viewport()->installEventFilter(&count);
    button->click();
    QCoreApplication::sendPostedEvents();
    if (shows && count.paints == 0 && road->failure.empty())
        road->failure = "the step's result was not painted";
}

void clear(TextArea *area)
{
    area->setText({});
    QApplication::processEvents();
    if (area == plainArea())
        road->plainHolds.clear();
}

// Opens a file into the plain area through its button, as a user would: up to the paint that shows
// it, or with the loop's idle work after it too.
void openPlain(const QString &path, bool untilShown = false)
{
    road->nextPlainOpen = path;
    auto *button = control<PictureButton>("btnLoadFileD");
    if (untilShown)
        pressUntilShown(button, plainArea());
    else
        press(button);
    road->nextPlainOpen.clear();
    road->plainHolds = path;
}

bool failed(benchmark::State &state)
{
    if (road->failure.empty())
        return false;
    state.SkipWithError(road->failure.c_str());
    return true;
}

// ---- the best bare program doing the same work ----

void bareReadAndIndex(const QString &file)
{
    benchmark::DoNotOptimize(bare::ReadAndIndex(QFile::encodeName(file).toStdString()).lines);
}

void bareShiftAndIndex(const std::string &text)
{
    benchmark::DoNotOptimize(bare::AddAndIndex(text.data(), text.size(), static_cast<char>(kKey)));
}

// A save as the safe save does it: a new file beside, written, synced and renamed over the old.
void bareSave(const std::string &text)
{
    const QByteArray target = QFile::encodeName(road->barePath);
    const QByteArray beside = target + ".new";
    const int fd = ::open(beside.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        std::abort();
    // In 4 MiB blocks, as dd bs=4M writes them.
    constexpr std::size_t kBlock = 4 * kMiB;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, std::min(kBlock, text.size() - done));
        if (put <= 0)
            std::abort();
        done += static_cast<std::size_t>(put);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(beside.constData(), target.constData()) != 0)
        std::abort();
}

// One repetition: the bare program, then the window's step, each timed alone; `prepare` runs
// first, untimed. The step's time is the figure; the bare one goes beside it as a counter, so that
// bench/run divides figures of the same repetition.
template<typename Prepare, typename Bare, typename Step>
void paired(benchmark::State &state, Prepare &&prepare, Bare &&bareWork, Step &&step)
{
    for (auto _ : state) {
        prepare();
        const double bareTime = fresh::Seconds(bareWork);
        const double stepTime = fresh::Seconds(step);
        QApplication::processEvents(); // the idle work the step leaves
        state.SetIterationTime(stepTime);
        state.counters["bare_s"] = bareTime;
        state.counters["step_s"] = stepTime;
    }
}

// ---- the road and the shapes ----

// A file whose text needs no mending is held to a read and an index; the lone CR bytes, each of which
// gains an LF, to a read that expands and indexes as it goes.
void bareOpenPlain(const Shape &shape)
{
    if (shape.textSize == shape.fileSize)
        bareReadAndIndex(shape.path);
    else
        benchmark::DoNotOptimize(bare::ReadExpandAndIndex(QFile::encodeName(shape.path).toStdString()).lines);
}

// Skips the benchmark, saying so, where `needs` bytes do not fit in the memory the system has.
bool noRoom(benchmark::State &state, std::uint64_t needs)
{
    const std::string missing = fresh::NoRoomFor(needs);
    if (!missing.empty())
        state.SkipWithError(missing.c_str());
    return !missing.empty();
}

// The most a settled step holds at once, as a multiple of its text: the plain area's, the cipher
// area's, the bare program's and the copy it starts from.
constexpr std::uint64_t kSettledNeedsPerText = 4;

void BM_OpenPlain(benchmark::State &state, Shape *shape)
{
    if (noRoom(state, kSettledNeedsPerText * shape->textSize))
        return;
    paired(
        state, [] { clear(plainArea()); }, [&] { bareOpenPlain(*shape); },
        [&] { openPlain(shape->path, true); });
    if (!failed(state) && plainArea()->size() != TextArea::Pos(shape->textSize))
        state.SkipWithError("the plain area does not hold the file");
}

void BM_Encipher(benchmark::State &state, Shape *shape)
{
    if (noRoom(state, kSettledNeedsPerText * shape->textSize))
        return;
    if (road->plainHolds != shape->path) {
        clear(plainArea());
        openPlain(shape->path);
    }
    const std::string text = plainArea()->text();
    paired(
        state, [] { clear(cipherArea()); }, [&] { bareShiftAndIndex(text); },
        [] { pressUntilShown(control<PictureButton>("btnCriptografar"), cipherArea()); });
    if (!failed(state) && cipherArea()->size() != TextArea::Pos(shape->textSize))
        state.SkipWithError("the cipher area does not hold the text");
}

void BM_SaveCipher(benchmark::State &state)
{
    if (cipherArea()->size() != TextArea::Pos(kFileSize)) {
        state.SkipWithError("the cipher area does not hold the 80-column text");
        return;
    }
    const std::string text = cipherArea()->text();
    paired(
        state, [] {}, [&] { bareSave(text); },
        [] { pressUntilShown(control<PictureButton>("btnSalvarArquivoC"), nullptr); });
    if (!failed(state) && QFileInfo(road->cipherPath).size() != qint64(kFileSize))
        state.SkipWithError("the cipher file does not hold the text");
}

void BM_OpenCipher(benchmark::State &state)
{
    paired(
        state, [] { clear(cipherArea()); }, [] { bareReadAndIndex(road->cipherPath); },
        [] { pressUntilShown(control<PictureButton>("btnAbrirArquivoC"), cipherArea()); });
    if (!failed(state) && cipherArea()->size() != TextArea::Pos(kFileSize))
        state.SkipWithError("the cipher area does not hold the file");
}

void BM_Decipher(benchmark::State &state)
{
    const std::string text = cipherArea()->text();
    paired(
        state, [] { clear(plainArea()); }, [&] { bareShiftAndIndex(text); },
        [] { pressUntilShown(control<PictureButton>("btnDescriptografar"), plainArea()); });
    road->plainHolds.clear();
    if (!failed(state)) {
        QFile file(lines80().path);
        if (!file.open(QIODevice::ReadOnly) || file.readAll().toStdString() != plainArea()->text())
            state.SkipWithError("deciphering did not restore the plain text");
    }
}

// ---- a keystroke beside the file's size and shape, and the 1 GiB open ----

// One character typed at the start of the plain area, and the repaint it causes.
void BM_Keystroke(benchmark::State &state, const QString *path, std::size_t size)
{
    if (noRoom(state, kSettledNeedsPerText * size))
        return;
    TextArea *area = plainArea();
    if (road->plainHolds != *path) {
        clear(area);
        openPlain(*path);
    }
    if (failed(state))
        return;
    if (area->size() < TextArea::Pos(size)) {
        state.SkipWithError("the plain area does not hold the file");
        return;
    }
    // A large text is measured a part at a time from the event loop, and until then its range stands
    // at a bound that typing does not move. The keystroke a user makes comes later.
    while (area->isMeasuring())
        QCoreApplication::processEvents();
    const TextArea::Pos before = area->size();
    for (auto _ : state) {
        area->edits().select(0, 0);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(area, &press);
        area->viewport()->repaint();
        // What the loop would deliver before the next key: left queued, the events one keystroke
        // posts pile up, and each post then scans all of them.
        QCoreApplication::sendPostedEvents();
    }
    if (area->size() != before + TextArea::Pos(state.iterations()))
        state.SkipWithError("a keystroke was not taken");
}

// How long the window is busy from the press of the open button to the paint that shows the text.
void BM_OpenBigPlain(benchmark::State &state)
{
    if (noRoom(state, kSettledNeedsPerText * kBigFileSize))
        return;
    TextArea *area = plainArea();
    for (auto _ : state) {
        state.PauseTiming();
        clear(area);
        state.ResumeTiming();
        openPlain(road->bigPath, true);
        state.PauseTiming();
        QApplication::processEvents(); // the idle work the open leaves
        state.ResumeTiming();
    }
    if (!failed(state) && area->size() != TextArea::Pos(kBigFileSize))
        state.SkipWithError("the plain area does not hold the 1 GiB file");
}

// Each figure is a single pass; six repetitions, the first on memory the process never had.
void registerAll()
{
    constexpr int kRepetitions = 6;
    const auto step = [](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(kRepetitions);
    };
    // The whole road on 80-column lines, in the order a user takes it.
    step(benchmark::RegisterBenchmark("Road/lines80/1_OpenPlain", BM_OpenPlain, &lines80()));
    step(benchmark::RegisterBenchmark("Road/lines80/2_Encipher", BM_Encipher, &lines80()));
    step(benchmark::RegisterBenchmark("Road/lines80/3_SaveCipher", BM_SaveCipher));
    step(benchmark::RegisterBenchmark("Road/lines80/4_OpenCipher", BM_OpenCipher));
    step(benchmark::RegisterBenchmark("Road/lines80/5_Decipher", BM_Decipher));
    for (std::size_t i = 1; i < std::size(road->shapes); ++i) {
        Shape *shape = &road->shapes[i];
        step(benchmark::RegisterBenchmark(("Road/" + std::string(shape->name) + "/1_OpenPlain").c_str(),
                                          BM_OpenPlain, shape));
        step(benchmark::RegisterBenchmark(("Road/" + std::string(shape->name) + "/2_Encipher").c_str(),
                                          BM_Encipher, shape));
    }
    const auto keystroke = [](const std::string &name, const QString *path, std::size_t size) {
        benchmark::RegisterBenchmark(("Keystroke/" + name).c_str(), BM_Keystroke, path, size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(5);
    };
    // Named shape/size: a keystroke is held flat across the sizes of one shape, each painting a
    // screen of the same lines.
    for (std::size_t i = 0; i < std::size(road->shapes); ++i) {
        const Shape &small = road->smallShapes[i];
        const Shape &large = road->shapes[i];
        keystroke(std::string(small.name) + "/1KiB", &small.path, small.textSize);
        keystroke(std::string(large.name) + "/" + sizeName(large.fileSize), &large.path, large.textSize);
    }
    if (!road->bigPath.isEmpty()) {
        // The first repetition meets memory the process never had; the settled ones follow it.
        benchmark::RegisterBenchmark("Big/OpenPlain1GiB", BM_OpenBigPlain)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(4);
        keystroke("lines80/1GiB", &road->bigPath, kBigFileSize);
    }
}

std::size_t residentNow()
{
    std::ifstream status("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    status >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Open and encipher the shape; for the 80-column file the rest of the road too.
int measurePeakMemory(const Shape &shape)
{
    const std::size_t base = residentNow();
    openPlain(shape.path);
    press(control<PictureButton>("btnCriptografar"));
    const std::size_t enciphered = residentNow();
    bool complete = road->failure.empty() && plainArea()->size() == TextArea::Pos(shape.textSize)
        && cipherArea()->size() == TextArea::Pos(shape.textSize);
    const bool wholeRoad = &shape == &lines80();
    if (wholeRoad) {
        press(control<PictureButton>("btnSalvarArquivoC"));
        clear(cipherArea());
        press(control<PictureButton>("btnAbrirArquivoC"));
        clear(plainArea());
        press(control<PictureButton>("btnDescriptografar"));
        complete = complete && road->failure.empty() && plainArea()->text().size() == kFileSize
            && cipherArea()->size() == TextArea::Pos(kFileSize);
    }
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const std::size_t peak = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
    std::printf("{\"shape\": \"%s\", \"file\": %zu, \"text\": %zu, \"peak\": %zu, \"base\": %zu, "
                "\"enciphered\": %zu, \"whole_road\": %s, \"complete\": %s}\n",
                shape.name, shape.fileSize, shape.textSize, peak, base, enciphered,
                wholeRoad ? "true" : "false", complete ? "true" : "false");
    return complete ? 0 : 1;
}

// ---- one step in a fresh process, after the memory was idle (bench/fresh_step.h) ----

std::string freshText; // the bytes a bare program starts from, taken while preparing

// A key pressed in `area` and the events it posts (a copy changes nothing on the screen).
void key(TextArea *area, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(area, &event);
    QCoreApplication::sendPostedEvents();
}

// A key pressed in `area`, up to the paint that shows what it did.
void keyUntilShown(TextArea *area, Qt::Key pressed, Qt::KeyboardModifiers modifiers)
{
    PaintCount count;
    area->viewport()->installEventFilter(&count);
    key(area, pressed, modifiers);
    if (count.paints == 0 && road->failure.empty())
        road->failure = "the key's result was not painted";
}

// ---- another program reading the clipboard ----

std::size_t xclipRead[2] = {}; // the bytes xclip -o read: from the bare server, from the program
std::unique_ptr<QProcess> xclipServer;

// Waits, with the event loop running, until `done` holds (at most a minute).
template<typename Done>
bool waitFor(Done &&done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done() && std::chrono::steady_clock::now() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The bytes `xclip -o` read from the clipboard, with the event loop running so that the program
// can hand them over. The loop waits for events, as the program's own does when idle: one that
// polls would contend with the X connection's reader thread and slow every part of the handover.
std::size_t xclipReads()
{
    QProcess reader;
    QEventLoop loop;
    QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::minutes(1), &loop, &QEventLoop::quit);
    reader.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("xclip -o -selection clipboard | wc -c")});
    if (reader.waitForStarted())
        loop.exec();
    if (reader.state() != QProcess::NotRunning) {
        reader.kill();
        reader.waitForFinished();
    }
    return reader.readAllStandardOutput().trimmed().toULongLong();
}

// xclip reads the file into its memory and takes the clipboard, which the program then loses.
void serveWithXclip(const QString &path)
{
    xclipServer = std::make_unique<QProcess>();
    xclipServer->setStandardInputFile(path);
    xclipServer->start(QStringLiteral("xclip"),
                       {QStringLiteral("-i"), QStringLiteral("-quiet"), QStringLiteral("-selection"),
                        QStringLiteral("clipboard")});
    if (!waitFor([] { return !QGuiApplication::clipboard()->ownsClipboard(); }) && road->failure.empty())
        road->failure = "xclip did not take the clipboard";
}

void stopXclip()
{
    xclipServer->kill();
    xclipServer->waitForFinished();
    xclipServer.reset();
}

// Ctrl+C of the selection, and the program owns the clipboard.
void copyAndOwn()
{
    key(plainArea(), Qt::Key_C, Qt::ControlModifier);
    if (!waitFor([] { return QGuiApplication::clipboard()->ownsClipboard(); }) && road->failure.empty())
        road->failure = "the program does not own the clipboard after Ctrl+C";
}

// The file of that name, and the text the plain area holds of it.
Shape freshShape(const std::string &name)
{
    if (name == "big")
        return {"big", kBigFileSize, kBigFileSize, road->bigPath};
    for (const Shape &shape : road->shapes) {
        if (name == shape.name)
            return shape;
    }
    std::fprintf(stderr, "no shape %s\n", name.c_str());
    std::exit(1);
}

PictureButton *button(const char *name)
{
    return control<PictureButton>(name);
}

// The most memory a fresh step holds at once, as a multiple of the text: the area's text, the other
// area's, the copy a bare program starts from, the bare program's own and the clipboard's.
constexpr std::uint64_t kFreshNeedsPerText = 6;

// Whether the step and its bare program did all their work; a failure the road saw is printed.
bool freshComplete(const std::function<bool()> &check)
{
    if (!road->failure.empty())
        std::fprintf(stderr, "%s\n", road->failure.c_str());
    return road->failure.empty() && check();
}

// The steps that allocate for the text, each beside the bare program that pays the same first touch:
// an open beside a read into fresh memory with a one-pass index, a cipher action beside an
// out-of-place add into fresh memory, Ctrl+C beside a byte copy into fresh memory, and Ctrl+V of the
// program's own copy into a full area (at its end, and at a line start in its middle) beside a
// byte copy into fresh memory that indexes as it goes. Each step's fixture is the shape whose file
// it needs ("big" for the 1 GiB file, left out under VELUMO_BENCH_SKIP_1GIB).
std::vector<fresh::Step> freshSteps()
{
    std::vector<fresh::Step> steps;
    std::vector<std::string> shapes = {"lines80", "loneCr"};
    if (qEnvironmentVariableIsEmpty("VELUMO_BENCH_SKIP_1GIB"))
        shapes.emplace_back("big");
    const auto needs = [](const std::string &name) {
        const std::uint64_t text = name == "big" ? kBigFileSize
            : name == "loneCr"                   ? 2 * kFileSize
                                                 : kFileSize;
        return kFreshNeedsPerText * text;
    };
    for (const std::string &name : shapes) {
        const auto shape = [name] {
            return freshShape(name);
        };
        steps.push_back({
            .name = name + "/OpenPlain",
            .bareName = name == "loneCr" ? "read + expand + index as it goes" : "read + index, one pass",
            .bare = [shape] { bareOpenPlain(shape()); },
            .step = [shape] { openPlain(shape().path, true); },
            .complete =
                [shape] {
                    return freshComplete(
                        [&] { return plainArea()->size() == TextArea::Pos(shape().textSize); });
                },
            .needs = needs(name),
            .fixture = name,
        });
        steps.push_back({
            .name = name + "/Encipher",
            .bareName = "add into fresh memory + index, one pass",
            .prepare =
                [shape] {
                    openPlain(shape().path);
                    freshText = plainArea()->text();
                },
            .bare = [] { bareShiftAndIndex(freshText); },
            .step = [] { pressUntilShown(button("btnCriptografar"), cipherArea()); },
            .complete =
                [shape] {
                    return freshComplete(
                        [&] { return cipherArea()->size() == TextArea::Pos(shape().textSize); });
                },
            .needs = needs(name),
            .fixture = name,
        });
    }
    steps.push_back({
        .name = "lines80/OpenCipher",
        .bareName = "read + index, one pass",
        .prepare =
            [] {
                openPlain(lines80().path);
                press(button("btnCriptografar"));
                press(button("btnSalvarArquivoC"));
                clear(cipherArea());
                clear(plainArea());
            },
        .bare = [] { bareReadAndIndex(road->cipherPath); },
        .step = [] { pressUntilShown(button("btnAbrirArquivoC"), cipherArea()); },
        .complete =
            [] { return freshComplete([] { return cipherArea()->size() == TextArea::Pos(kFileSize); }); },
        .needs = needs("lines80"),
        .fixture = "lines80",
    });
    steps.push_back({
        .name = "lines80/Decipher",
        .bareName = "add into fresh memory + index, one pass",
        .prepare =
            [] {
                openPlain(lines80().path);
                press(button("btnCriptografar"));
                clear(plainArea());
                freshText = cipherArea()->text();
            },
        .bare = [] { bareShiftAndIndex(freshText); },
        .step = [] { pressUntilShown(button("btnDescriptografar"), plainArea()); },
        .complete =
            [] { return freshComplete([] { return plainArea()->size() == TextArea::Pos(kFileSize); }); },
        .needs = needs("lines80"),
        .fixture = "lines80",
    });
    steps.push_back({
        .name = "lines80/CtrlC",
        .bareName = "byte copy into fresh memory",
        .prepare =
            [] {
                openPlain(lines80().path);
                plainArea()->edits().selectAll();
                freshText = plainArea()->text();
            },
        .bare = [] { benchmark::DoNotOptimize(bare::Copy(freshText.data(), freshText.size())); },
        .step = [] { key(plainArea(), Qt::Key_C, Qt::ControlModifier); },
        .complete =
            [] {
                return freshComplete([] {
                    const QMimeData *held = QGuiApplication::clipboard()->mimeData();
                    return held && !held->formats().isEmpty();
                });
            },
        .needs = needs("lines80"),
        .fixture = "lines80",
    });
    for (const bool middle : {false, true}) {
        steps.push_back({
            .name = middle ? "lines80/PasteInMiddle" : "lines80/PasteAtEnd",
            .bareName = "byte copy into fresh memory + index, one pass",
            .prepare =
                [middle] {
                    openPlain(lines80().path);
                    TextArea *area = plainArea();
                    area->edits().selectAll();
                    key(area, Qt::Key_C, Qt::ControlModifier);
                    // A line start: the paste mends no break.
                    const TextArea::Pos at = middle ? area->size() / 2 / 82 * 82 : area->size();
                    area->edits().select(at, at);
                    freshText = area->text();
                },
            .bare = [] { benchmark::DoNotOptimize(bare::CopyAndIndex(freshText.data(), freshText.size())); },
            .step = [] { keyUntilShown(plainArea(), Qt::Key_V, Qt::ControlModifier); },
            .complete =
                [] {
                    return freshComplete([] { return plainArea()->size() == TextArea::Pos(2 * kFileSize); });
                },
            .needs = 2 * needs("lines80"),
            .fixture = "lines80",
        });
    }
    // Another program reads the program's copy of the whole text through the X server, beside xclip
    // serving the same bytes (printable ASCII, so the same in UTF-8) from its memory.
    for (const std::string &name : shapes) {
        if (name == "loneCr")
            continue; // its CR LF lines are the 80-column ones' in what another program reads
        const auto shape = [name] {
            return freshShape(name);
        };
        steps.push_back({
            .name = name + "/XclipReads",
            .bareName = "xclip -i serving the same UTF-8 bytes",
            .prepare =
                [shape] {
                    openPlain(shape().path);
                    plainArea()->edits().selectAll();
                    copyAndOwn();
                },
            .bare = [] { xclipRead[0] = xclipReads(); },
            .step = [] { xclipRead[1] = xclipReads(); },
            .complete =
                [shape] {
                    return freshComplete(
                        [&] { return xclipRead[0] == shape().textSize && xclipRead[1] == shape().textSize; });
                },
            .needs = needs(name),
            .fixture = name,
            .beforeBare = [shape] { serveWithXclip(shape().path); },
            .afterBare = [] { stopXclip(); },
            .beforeStep = [] { copyAndOwn(); },
            .needsX = true,
        });
    }
    return steps;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::optional<int> fresh = fresh::Main(
        argc, argv, freshSteps(),
        [](const fresh::Step &step) { setUpRoad(step.fixture.c_str(), step.fixture == "big"); }, tearDownRoad,
        [] { QApplication::processEvents(); });
    if (fresh)
        return *fresh;
    const char *peakShape = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--peak-memory") == 0)
            peakShape = argv[i + 1];
    }
    setUpRoad(peakShape, !peakShape && qEnvironmentVariableIsEmpty("VELUMO_BENCH_SKIP_1GIB"));
    int result = 0;
    if (peakShape) {
        result = 1;
        for (const Shape &shape : road->shapes) {
            if (std::strcmp(shape.name, peakShape) == 0)
                result = measurePeakMemory(shape);
        }
    } else {
        registerAll();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    tearDownRoad();
    return result;
}
