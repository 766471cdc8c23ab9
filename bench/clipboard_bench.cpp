// The text area's selection and clipboard on a large text (80-column CR LF lines): a selection
// extended by Shift+Right beside a plain caret move (the X primary selection is offered at each),
// Ctrl+A, Ctrl+C (a snapshot shared with the text, at 10 MiB, 100 MiB and 1 GiB unless
// VELUMO_BENCH_SKIP_1GIB is set) beside a byte copy of the same size into fresh memory, the least
// that a copy of the bytes would cost, and Ctrl+V of the program's own copy and of plain text from
// elsewhere; another program reading the copy (`xclip -o`, 100 MiB and 1 GiB) beside a bare X
// client serving the same UTF-8 bytes from memory; and the Windows-1252 conversions of the whole
// text beside a memcpy, and the UTF-8 that other programs get beside the road through UTF-16.
// Each large step runs once per repetition, several repetitions in one process, so that bench/run
// can tell the first touch of fresh memory from the settled figure.
//
// The selection is only offered where there is one: run it on the X platform (bench/run starts a
// display of its own); on another platform the selection figures leave the selection out.
//
// `--fresh <step>` runs a paste or a conversion of 100 MiB in a fresh process after the memory was
// idle, beside a bare program paying the same first touch (bench/fresh_step.h).
#include "bench/bare_fresh_memory.h"
#include "bench/fresh_step.h"
#include "bench/huge_block.h"
#include "frame/text_codec.h"
#include "widgets/text_area/text_area.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

namespace {

constexpr std::size_t kMiB = 1024 * 1024;
constexpr int kRepetitions = 7;

std::string makeText(std::size_t size)
{
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
    for (std::size_t i = 80; i + 1 < size; i += 82) {
        text[i] = '\r';
        text[i + 1] = '\n';
    }
    return text;
}

// "What/10MiB"
std::string named(const char *what, std::size_t size)
{
    std::string name(what);
    name.append("/").append(std::to_string(size / kMiB)).append("MiB");
    return name;
}

struct ShownArea
{
    explicit ShownArea(std::size_t size)
    {
        area.resize(600, 400);
        area.show();
        area.setFocus();
        if (size > 0)
            area.setText(makeText(size));
        QApplication::processEvents();
    }
    TextArea area;
};

void press(TextArea &area, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&area, &event);
    area.viewport()->repaint();
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A "Vm...:" figure of /proc/self/status, in KiB.
long residentKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    }
    return 0;
}

// Shift+Right and Shift+Left in turn over a selection of nearly the whole text, each with its
// repaint; `extend` false moves the caret alone, the same keys without Shift.
void BM_SelectionStep(benchmark::State &state, std::size_t size, bool extend)
{
    ShownArea shown(size);
    const auto end = static_cast<TextArea::Pos>(size) - 10;
    shown.area.edits().select(extend ? 0 : end, end);
    const Qt::KeyboardModifiers modifiers = extend ? Qt::ShiftModifier : Qt::NoModifier;
    bool right = true;
    for (auto _ : state) {
        press(shown.area, right ? Qt::Key_Right : Qt::Key_Left, modifiers);
        right = !right;
    }
}

// Ctrl+A from a caret alone: the whole text selected, and offered.
void BM_SelectAll(benchmark::State &state, std::size_t size)
{
    ShownArea shown(size);
    for (auto _ : state) {
        state.PauseTiming();
        shown.area.edits().select(0, 0);
        state.ResumeTiming();
        press(shown.area, Qt::Key_A, Qt::ControlModifier);
    }
}

void BM_Copy(benchmark::State &state, std::size_t size)
{
    ShownArea shown(size);
    shown.area.edits().selectAll();
    for (auto _ : state)
        press(shown.area, Qt::Key_C, Qt::ControlModifier);
    QGuiApplication::clipboard()->clear();
}

// The reference for Ctrl+C: the text's bytes copied into fresh memory, mapped as the program's
// storage maps it and touched for the first time by the copy; the mapping goes with each run.
void BM_ByteCopyFresh(benchmark::State &state, std::size_t size)
{
    const std::string from = makeText(size);
    for (auto _ : state) {
        HugeBlock to(size);
        std::memcpy(to.data(), from.data(), size);
        benchmark::ClobberMemory();
    }
}

// Ctrl+V into an empty area: of the program's own copy (the exact bytes), or of plain text from
// elsewhere with LF breaks (converted, breaks made CR LF). The area is emptied between runs.
void BM_Paste(benchmark::State &state, std::size_t size, bool ownCopy)
{
    ShownArea shown(0);
    if (ownCopy) {
        ShownArea source(size);
        source.area.edits().selectAll();
        press(source.area, Qt::Key_C, Qt::ControlModifier);
    } else {
        std::string text = makeText(size);
        for (std::size_t i = 80; i + 1 < size; i += 82)
            text[i] = 'r'; // the CR of each break
        auto *mime = new QMimeData;
        mime->setText(ToQString(text));
        QGuiApplication::clipboard()->setMimeData(mime);
    }
    for (auto _ : state) {
        shown.area.setText("");
        const auto start = std::chrono::steady_clock::now();
        press(shown.area, Qt::Key_V, Qt::ControlModifier);
        state.SetIterationTime(seconds(start));
        if (shown.area.size() < static_cast<TextArea::Pos>(size) - 2 * static_cast<TextArea::Pos>(size / 82))
            state.SkipWithError("the paste inserted too little");
    }
    QGuiApplication::clipboard()->clear();
}

// Ctrl+V of the program's own copy of a text as large into an area that holds it: at its end, or at
// a line start in its middle (so that the paste mends no break). The area gets its text again
// between runs, untimed.
void BM_PasteIntoText(benchmark::State &state, std::size_t size, bool middle)
{
    const std::string text = makeText(size);
    ShownArea shown(0);
    {
        ShownArea source(0);
        source.area.setText(text);
        source.area.edits().selectAll();
        press(source.area, Qt::Key_C, Qt::ControlModifier);
    }
    for (auto _ : state) {
        shown.area.setText(text);
        QApplication::processEvents();
        const auto at = static_cast<TextArea::Pos>(middle ? size / 2 / 82 * 82 : size);
        shown.area.edits().select(at, at);
        const auto start = std::chrono::steady_clock::now();
        press(shown.area, Qt::Key_V, Qt::ControlModifier);
        state.SetIterationTime(seconds(start));
        if (shown.area.size() != static_cast<TextArea::Pos>(2 * size))
            state.SkipWithError("the paste did not insert the copy");
    }
    QGuiApplication::clipboard()->clear();
}

// `xclip -o` of the clipboard as UTF8_STRING into /dev/null, with this process's event loop running
// (it may be the one answering); false when xclip failed.
bool xclipReadsClipboard()
{
    QProcess xclip;
    xclip.setStandardOutputFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(&xclip, &QProcess::finished, &loop, &QEventLoop::quit);
    xclip.start("xclip", {"-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
    // The loop waits for events as the program's own does when idle.
    if (xclip.waitForStarted())
        loop.exec();
    return xclip.exitStatus() == QProcess::NormalExit && xclip.exitCode() == 0;
}

// Another program reads the program's own copy as text: `xclip -o` of UTF8_STRING, this process
// answering a part at a time while it waits (only on the X platform). Reports the process's peak
// resident memory during the handover beside the text's size (the peak is reset before each read).
void BM_OtherProgramReads(benchmark::State &state, std::size_t size)
{
    if (!QGuiApplication::clipboard()->supportsSelection()) {
        state.SkipWithError("no X display");
        return;
    }
    ShownArea shown(size);
    shown.area.edits().selectAll();
    press(shown.area, Qt::Key_C, Qt::ControlModifier);
    double peakRatio = 0;
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak resident size starts again here
        const long before = residentKiB("VmHWM:");
        if (!xclipReadsClipboard())
            state.SkipWithError("xclip failed");
        peakRatio = std::max(peakRatio, static_cast<double>(residentKiB("VmHWM:") - before) * 1024 / size);
    }
    state.counters["extra_peak_per_text"] = peakRatio;
    QGuiApplication::clipboard()->clear();
}

// The reference for the handover: a bare X client serving the same UTF-8 bytes from its memory
// (`xclip -i` of the text, which is ASCII and so its own UTF-8), read by the same `xclip -o`.
void BM_BareClientServes(benchmark::State &state, std::size_t size)
{
    if (!QGuiApplication::clipboard()->supportsSelection()) {
        state.SkipWithError("no X display");
        return;
    }
    QTemporaryFile file;
    if (!file.open()) {
        state.SkipWithError("no temporary file");
        return;
    }
    const std::string text = makeText(size);
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.flush();
    QProcess server;
    server.setStandardOutputFile(QProcess::nullDevice());
    server.start("xclip", {"-i", "-quiet", "-selection", "clipboard", file.fileName()});
    server.waitForStarted();
    // Served once xclip has read the file and taken the clipboard from this process.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (QGuiApplication::clipboard()->ownsClipboard() || !QGuiApplication::clipboard()->mimeData()
           || QGuiApplication::clipboard()->mimeData()->formats().isEmpty()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (std::chrono::steady_clock::now() > deadline) {
            state.SkipWithError("xclip did not take the clipboard");
            return;
        }
    }
    for (auto _ : state) {
        if (!xclipReadsClipboard())
            state.SkipWithError("xclip failed");
    }
    server.kill();
    server.waitForFinished();
}

void BM_ToQString(benchmark::State &state, std::size_t size)
{
    const std::string text = makeText(size);
    for (auto _ : state) {
        QString converted = ToQString(text);
        benchmark::DoNotOptimize(converted.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// The text another program gets: its UTF-8 made straight from the bytes, beside the road through a
// UTF-16 string that it replaced.
void BM_ToUtf8(benchmark::State &state, std::size_t size, bool throughUtf16)
{
    const std::string text = makeText(size);
    for (auto _ : state) {
        QByteArray converted = throughUtf16 ? ToQString(text).toUtf8() : ToUtf8(text);
        benchmark::DoNotOptimize(converted.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_FromQString(benchmark::State &state, std::size_t size)
{
    const QString text = ToQString(makeText(size));
    for (auto _ : state) {
        std::string converted = FromQString(text);
        benchmark::DoNotOptimize(converted.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void registerAll()
{
    const auto once = [](benchmark::internal::Benchmark *b, bool manual = false) {
        b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions);
        if (manual)
            b->UseManualTime();
        else
            b->UseRealTime();
    };
    std::vector<std::size_t> copySizes {10 * kMiB, 100 * kMiB};
    if (qEnvironmentVariableIsEmpty("VELUMO_BENCH_SKIP_1GIB"))
        copySizes.push_back(1024 * kMiB);
    for (std::size_t size : copySizes) {
        once(benchmark::RegisterBenchmark(named("Copy/CtrlC", size).c_str(), BM_Copy, size));
        once(benchmark::RegisterBenchmark(named("Copy/ByteCopyFresh", size).c_str(), BM_ByteCopyFresh, size));
    }
    std::vector<std::size_t> handoverSizes {100 * kMiB};
    if (qEnvironmentVariableIsEmpty("VELUMO_BENCH_SKIP_1GIB"))
        handoverSizes.push_back(1024 * kMiB);
    for (std::size_t size : handoverSizes) {
        once(benchmark::RegisterBenchmark(named("Handover/XclipReads", size).c_str(), BM_OtherProgramReads,
                                          size));
        once(benchmark::RegisterBenchmark(named("Handover/BareClientServes", size).c_str(),
                                          BM_BareClientServes, size));
    }
    for (std::size_t size : {10 * kMiB, 100 * kMiB}) {
        benchmark::RegisterBenchmark(named("Selection/ShiftRight", size).c_str(), BM_SelectionStep, size,
                                     true)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->Repetitions(kRepetitions);
        benchmark::RegisterBenchmark(named("Selection/CaretRight", size).c_str(), BM_SelectionStep, size,
                                     false)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->Repetitions(kRepetitions);
        once(benchmark::RegisterBenchmark(named("Selection/SelectAll", size).c_str(), BM_SelectAll, size));
        once(benchmark::RegisterBenchmark(named("Paste/OwnCopy", size).c_str(), BM_Paste, size, true), true);
        once(benchmark::RegisterBenchmark(named("Paste/PlainText", size).c_str(), BM_Paste, size, false),
             true);
        once(benchmark::RegisterBenchmark(named("Paste/OwnCopyAtEnd", size).c_str(), BM_PasteIntoText, size,
                                          false),
             true);
        once(benchmark::RegisterBenchmark(named("Paste/OwnCopyInMiddle", size).c_str(), BM_PasteIntoText,
                                          size, true),
             true);
        once(benchmark::RegisterBenchmark(named("Convert/ToQString", size).c_str(), BM_ToQString, size));
        once(benchmark::RegisterBenchmark(named("Convert/FromQString", size).c_str(), BM_FromQString, size));
        once(benchmark::RegisterBenchmark(named("Convert/ToUtf8", size).c_str(), BM_ToUtf8, size, false));
        once(benchmark::RegisterBenchmark(named("Convert/ToUtf8ThroughUtf16", size).c_str(), BM_ToUtf8, size,
                                          true));
    }
}

// ---- in a fresh process, after the memory was idle ----

// What a fresh step works on; it all goes before the application.
struct FreshState
{
    std::unique_ptr<ShownArea> source;
    std::unique_ptr<ShownArea> target;
    std::string text;
    QString string;
    std::uint64_t made[2] = {};
};
std::unique_ptr<FreshState> gFresh;

// The steps that allocate for 100 MiB of text: Ctrl+V into an empty area of the program's own copy
// beside a byte copy into fresh memory that indexes as it goes, and of plain text from elsewhere
// beside a narrowing copy that puts a CR before each LF and indexes as it goes; the conversions,
// each beside a copy of the same bytes into fresh memory that widens or narrows them as it goes.
std::vector<fresh::Step> freshSteps()
{
    constexpr std::size_t kSize = 100 * kMiB;
    const auto withText = [] {
        gFresh = std::make_unique<FreshState>();
        gFresh->text = makeText(kSize);
    };
    const auto pasted = [] {
        return gFresh->target->area.size() >= static_cast<TextArea::Pos>(kSize);
    };
    const auto same = [] {
        return gFresh->made[0] == gFresh->made[1];
    };
    return {
        {
            .name = "Paste/OwnCopy/100MiB",
            .bareName = "byte copy into fresh memory + index, one pass",
            .prepare =
                [withText] {
                    withText();
                    gFresh->source = std::make_unique<ShownArea>(0);
                    gFresh->source->area.setText(gFresh->text);
                    gFresh->source->area.edits().selectAll();
                    press(gFresh->source->area, Qt::Key_C, Qt::ControlModifier);
                    gFresh->target = std::make_unique<ShownArea>(0);
                },
            .bare =
                [] {
                    benchmark::DoNotOptimize(bare::CopyAndIndex(gFresh->text.data(), gFresh->text.size()));
                },
            .step = [] { press(gFresh->target->area, Qt::Key_V, Qt::ControlModifier); },
            .complete = pasted,
            .needs = 5 * kSize,
        },
        {
            .name = "Paste/PlainText/100MiB",
            .bareName = "narrowing copy into fresh memory, CR before each LF, + index, one pass",
            .prepare =
                [withText] {
                    withText();
                    for (std::size_t i = 80; i + 1 < kSize; i += 82)
                        gFresh->text[i] = 'r'; // the CR of each break
                    gFresh->string = ToQString(gFresh->text);
                    auto *mime = new QMimeData;
                    mime->setText(gFresh->string);
                    QGuiApplication::clipboard()->setMimeData(mime);
                    gFresh->target = std::make_unique<ShownArea>(0);
                },
            .bare =
                [] {
                    benchmark::DoNotOptimize(
                        bare::NarrowExpandAndIndex(reinterpret_cast<const char16_t *>(gFresh->string.utf16()),
                                                   static_cast<std::size_t>(gFresh->string.size())));
                },
            .step = [] { press(gFresh->target->area, Qt::Key_V, Qt::ControlModifier); },
            .complete = pasted,
            .needs = 8 * kSize,
        },
        {
            .name = "Convert/ToQString/100MiB",
            .bareName = "widening copy into fresh memory",
            .prepare = withText,
            .bare = [] { gFresh->made[0] = bare::Widen(gFresh->text.data(), gFresh->text.size()); },
            .step = [] { gFresh->made[1] = ToQString(gFresh->text).back().unicode(); },
            .complete = same,
            .needs = 4 * kSize,
        },
        {
            .name = "Convert/FromQString/100MiB",
            .bareName = "narrowing copy into fresh memory",
            .prepare =
                [withText] {
                    withText();
                    gFresh->string = ToQString(gFresh->text);
                },
            .bare =
                [] {
                    gFresh->made[0] = bare::Narrow(reinterpret_cast<const char16_t *>(gFresh->string.utf16()),
                                                   static_cast<std::size_t>(gFresh->string.size()));
                },
            .step = [] { gFresh->made[1] = static_cast<unsigned char>(FromQString(gFresh->string).back()); },
            .complete = same,
            .needs = 5 * kSize,
        },
        {
            .name = "Convert/ToUtf8/100MiB",
            .bareName = "byte copy into fresh memory (the text is ASCII)",
            .prepare = withText,
            .bare = [] { gFresh->made[0] = bare::Copy(gFresh->text.data(), gFresh->text.size()); },
            .step = [] { gFresh->made[1] = static_cast<unsigned char>(ToUtf8(gFresh->text).back()); },
            .complete = same,
            .needs = 3 * kSize,
        },
    };
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto freshTearDown = [] {
        QGuiApplication::clipboard()->clear();
        gFresh.reset();
    };
    if (const std::optional<int> fresh =
            fresh::Main(argc, argv, freshSteps(), {}, freshTearDown, [] { QApplication::processEvents(); }))
        return *fresh;
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
