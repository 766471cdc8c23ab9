// The user's road at scale, through the real window offscreen: open a 100 MiB text file into the
// plain area, encipher it, save the cipher text, open that file on the cipher side and decipher
// it. Each step runs through its button's handler, the file dialogs answered by the test hook, and
// includes the repaint that follows. Beside each step, the same bytes moved with plain system
// calls in the same run: read(2) into a fresh buffer, a hand-vectorised in-place shift, write(2)
// with the fdatasync that the save also does. Then a keystroke in the plain area after opening a
// 1 KiB, the 100 MiB and a 1 GiB file, and how long opening the 1 GiB file keeps the window busy;
// the 1 GiB file needs a gigabyte of disk and some seconds, and is left out when the environment
// sets VELUMO_BENCH_SKIP_1GIB. bench/run prints the ratios.
//
// `--peak-memory` runs the road once in a fresh process instead and prints, with the file's size,
// the resident set before the road and after opening and enciphering, and the peak resident set
// of the whole road (getrusage ru_maxrss), as JSON.
#include "bench/hand_vectorised_add.h"
#include "frame/file_dialog.h"
#include "frame/message_boxes.h"
#include "ui/uvelumo.h"
#include "widgets/picture_button.h"
#include "widgets/text_area/text_area.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;
constexpr std::size_t kFileSize = 100 * kMiB;
constexpr std::size_t kBigFileSize = 1024 * kMiB;
// Key 7 keeps every byte of the text below clear of 0, CR and LF, so the saved cipher text opens
// again byte for byte and both areas hold the full 100 MiB.
constexpr int kKey = 7;

struct Road
{
    QTemporaryDir folder;
    QString plainPath;
    QString cipherPath;
    QString barePath;
    QString smallPath; // 1 KiB, for the keystroke beside the large files
    QString bigPath; // 1 GiB, or empty when left out
    QString nextPlainOpen; // the file the plain side's open dialog answers with; plainPath if empty
    QString plainHolds; // the file a keystroke benchmark last opened into the plain area
    std::string failure; // the first failure any step showed
    // Boxes and dialogs are answered while the road is set up; the window goes before them.
    std::optional<ScopedMessageBoxHooks> boxes;
    std::optional<FileDialog::ScopedTestAnswer> dialogs;
    std::unique_ptr<TfrmVelumo> window;
};

Road *road = nullptr;

// 80 printable columns and CR LF per line, the letters varied so that nothing repeats in step
// with the line length. Written in pieces, so that a large file never sits whole in memory here.
void writeTextFile(const QString &path, std::size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    std::string piece;
    std::size_t written = 0;
    unsigned seed = 12345;
    const auto flush = [&] {
        if (file.write(piece.data(), qint64(piece.size())) != qint64(piece.size())) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        written += piece.size();
        piece.clear();
    };
    while (written + piece.size() < size) {
        for (int column = 0; column < 80 && written + piece.size() < size; ++column) {
            seed = seed * 1103515245u + 12345u;
            piece.push_back(static_cast<char>(' ' + (seed >> 16) % 95));
        }
        const std::size_t left = size - written - piece.size();
        if (left >= 2)
            piece += "\r\n";
        else
            piece.append(left, 'x');
        if (piece.size() >= 16 * kMiB)
            flush();
    }
    flush();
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

void setUpRoad(bool withBigFile)
{
    road = new Road;
    if (!road->folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        std::exit(1);
    }
    road->plainPath = road->folder.filePath(QStringLiteral("plain.txt"));
    road->cipherPath = road->folder.filePath(QStringLiteral("cipher.vlm"));
    road->barePath = road->folder.filePath(QStringLiteral("bare.out"));
    road->smallPath = road->folder.filePath(QStringLiteral("small.txt"));
    writeTextFile(road->plainPath, kFileSize);
    writeTextFile(road->smallPath, kKiB);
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
        return plainSide ? road->plainPath : road->cipherPath;
    });
    road->window = std::make_unique<TfrmVelumo>();
    road->window->showAtStart();
    control<QLineEdit>("edtChave")->setText(QString::number(kKey));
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

void clear(TextArea *area)
{
    area->setText({});
    QApplication::processEvents();
}

bool failed(benchmark::State &state)
{
    if (road->failure.empty())
        return false;
    state.SkipWithError(road->failure.c_str());
    return true;
}

// ---- the road ----

void BM_Road_1_OpenPlain(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        clear(control<TextArea>("MemDescriptografar"));
        state.ResumeTiming();
        press(control<PictureButton>("btnLoadFileD"));
    }
    if (!failed(state) && control<TextArea>("MemDescriptografar")->text().size() != kFileSize)
        state.SkipWithError("the plain area does not hold the file");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileSize));
}

void BM_Road_2_Encipher(benchmark::State &state)
{
    if (control<TextArea>("MemDescriptografar")->text().size() != kFileSize)
        press(control<PictureButton>("btnLoadFileD"));
    for (auto _ : state) {
        state.PauseTiming();
        clear(control<TextArea>("MemCriptografar"));
        state.ResumeTiming();
        press(control<PictureButton>("btnCriptografar"));
    }
    failed(state);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileSize));
}

void BM_Road_3_SaveCipher(benchmark::State &state)
{
    if (control<TextArea>("MemCriptografar")->size() != TextArea::Pos(kFileSize))
        press(control<PictureButton>("btnCriptografar"));
    for (auto _ : state)
        press(control<PictureButton>("btnSalvarArquivoC"));
    if (!failed(state) && QFileInfo(road->cipherPath).size() != qint64(kFileSize))
        state.SkipWithError("the cipher file does not hold the text");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileSize));
}

void BM_Road_4_OpenCipher(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        clear(control<TextArea>("MemCriptografar"));
        state.ResumeTiming();
        press(control<PictureButton>("btnAbrirArquivoC"));
    }
    if (!failed(state) && control<TextArea>("MemCriptografar")->size() != TextArea::Pos(kFileSize))
        state.SkipWithError("the cipher area does not hold the file");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileSize));
}

void BM_Road_5_Decipher(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        clear(control<TextArea>("MemDescriptografar"));
        state.ResumeTiming();
        press(control<PictureButton>("btnDescriptografar"));
    }
    if (!failed(state)) {
        QFile file(road->plainPath);
        if (!file.open(QIODevice::ReadOnly)
            || file.readAll().toStdString() != control<TextArea>("MemDescriptografar")->text())
            state.SkipWithError("deciphering did not restore the plain text");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileSize));
}

// ---- the same bytes with plain system calls ----

std::unique_ptr<char[]> bareRead(const char *path, std::size_t &size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat info
    {
    };
    if (fd < 0 || ::fstat(fd, &info) != 0)
        std::abort();
    size = static_cast<std::size_t>(info.st_size);
    std::unique_ptr<char[]> buffer(new char[size]);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer.get() + done, size - done);
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    size = done;
    return buffer;
}

void BM_Bare_Read(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(road->plainPath);
    for (auto _ : state) {
        std::size_t size = 0;
        std::unique_ptr<char[]> buffer = bareRead(path.constData(), size);
        benchmark::DoNotOptimize(buffer.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileSize));
}

void BM_Bare_Shift(benchmark::State &state)
{
    std::size_t size = 0;
    std::unique_ptr<char[]> buffer = bareRead(QFile::encodeName(road->plainPath).constData(), size);
    for (auto _ : state) {
        hand::VectorisedAddInPlace(buffer.get(), size, kKey);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileSize));
}

// Not a target's reference, only context: the shift into memory just taken from the system, as a
// cipher action has to do for its target area.
void BM_Bare_ShiftIntoNew(benchmark::State &state)
{
    std::size_t size = 0;
    std::unique_ptr<char[]> buffer = bareRead(QFile::encodeName(road->plainPath).constData(), size);
    for (auto _ : state) {
        std::unique_ptr<char[]> target(new char[size]);
        const auto *from = reinterpret_cast<const unsigned char *>(buffer.get());
        auto *to = reinterpret_cast<unsigned char *>(target.get());
        for (std::size_t i = 0; i < size; ++i)
            to[i] = static_cast<unsigned char>(from[i] + kKey);
        benchmark::DoNotOptimize(target.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileSize));
}

void BM_Bare_Write(benchmark::State &state)
{
    std::size_t size = 0;
    std::unique_ptr<char[]> buffer = bareRead(QFile::encodeName(road->plainPath).constData(), size);
    const QByteArray path = QFile::encodeName(road->barePath);
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            std::abort();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t put = ::write(fd, buffer.get() + done, size - done);
            if (put <= 0)
                std::abort();
            done += static_cast<std::size_t>(put);
        }
        ::fdatasync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFileSize));
}

// ---- a keystroke beside the file's size, and the 1 GiB open ----

// Opens a file into the plain area through its button, as a user would.
void openPlain(const QString &path)
{
    road->nextPlainOpen = path;
    press(control<PictureButton>("btnLoadFileD"));
    road->nextPlainOpen.clear();
}

// One character typed at the start of the plain area, and the repaint it causes.
void BM_Keystroke(benchmark::State &state, const QString *path, std::size_t size)
{
    TextArea *area = control<TextArea>("MemDescriptografar");
    if (road->plainHolds != *path) {
        clear(area);
        openPlain(*path);
        road->plainHolds = *path;
    }
    if (failed(state))
        return;
    if (area->size() < TextArea::Pos(size)) {
        state.SkipWithError("the plain area does not hold the file");
        return;
    }
    for (auto _ : state) {
        area->setSelection(0, 0);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(area, &press);
        area->viewport()->repaint();
    }
}

// How long the window is busy from the press of the open button to the paint that shows the text.
void BM_OpenBigPlain(benchmark::State &state)
{
    TextArea *area = control<TextArea>("MemDescriptografar");
    for (auto _ : state) {
        state.PauseTiming();
        clear(area);
        state.ResumeTiming();
        openPlain(road->bigPath);
    }
    road->plainHolds = road->bigPath;
    if (!failed(state) && area->size() != TextArea::Pos(kBigFileSize))
        state.SkipWithError("the plain area does not hold the 1 GiB file");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBigFileSize));
}

// Each figure is a single 100 MiB pass; a few of them, the median reported by bench/run.
void registerAll()
{
    const auto add = [](const char *name, void (*function)(benchmark::State &)) {
        benchmark::RegisterBenchmark(name, function)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(5);
    };
    // The bare costs first, while the areas are still empty.
    add("Bare/Read", BM_Bare_Read);
    add("Bare/Shift", BM_Bare_Shift);
    add("Bare/ShiftIntoNew", BM_Bare_ShiftIntoNew);
    add("Bare/Write", BM_Bare_Write);
    add("Road/1_OpenPlain", BM_Road_1_OpenPlain);
    add("Road/2_Encipher", BM_Road_2_Encipher);
    add("Road/3_SaveCipher", BM_Road_3_SaveCipher);
    add("Road/4_OpenCipher", BM_Road_4_OpenCipher);
    add("Road/5_Decipher", BM_Road_5_Decipher);
    const auto keystroke = [](const char *name, const QString *path, std::size_t size) {
        benchmark::RegisterBenchmark(name, BM_Keystroke, path, size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(5);
    };
    keystroke("Keystroke/1KiB", &road->smallPath, kKiB);
    keystroke("Keystroke/100MiB", &road->plainPath, kFileSize);
    if (!road->bigPath.isEmpty()) {
        benchmark::RegisterBenchmark("Big/OpenPlain1GiB", BM_OpenBigPlain)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(3);
        keystroke("Keystroke/1GiB", &road->bigPath, kBigFileSize);
    }
}

std::size_t residentNow()
{
    std::ifstream status("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    status >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

int measurePeakMemory()
{
    const std::size_t base = residentNow();
    press(control<PictureButton>("btnLoadFileD"));
    press(control<PictureButton>("btnCriptografar"));
    const std::size_t enciphered = residentNow();
    press(control<PictureButton>("btnSalvarArquivoC"));
    clear(control<TextArea>("MemCriptografar"));
    press(control<PictureButton>("btnAbrirArquivoC"));
    clear(control<TextArea>("MemDescriptografar"));
    press(control<PictureButton>("btnDescriptografar"));
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const std::size_t peak = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
    const bool complete = road->failure.empty()
        && control<TextArea>("MemDescriptografar")->text().size() == kFileSize
        && control<TextArea>("MemCriptografar")->size() == TextArea::Pos(kFileSize);
    std::printf("{\"file\": %zu, \"peak\": %zu, \"base\": %zu, \"enciphered\": %zu, \"complete\": %s}\n",
                kFileSize, peak, base, enciphered, complete ? "true" : "false");
    return complete ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool peakOnly = false;
    for (int i = 1; i < argc; ++i)
        peakOnly = peakOnly || std::strcmp(argv[i], "--peak-memory") == 0;
    setUpRoad(!peakOnly && qEnvironmentVariableIsEmpty("VELUMO_BENCH_SKIP_1GIB"));
    int result = 0;
    if (peakOnly) {
        result = measurePeakMemory();
    } else {
        registerAll();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    tearDownRoad();
    return result;
}
