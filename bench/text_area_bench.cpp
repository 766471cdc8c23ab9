// TextArea beside QPlainTextEdit on the same content in the same run: replacing the whole text and
// painting it, one typed character at the start and its repaint, and reading the whole text back.
// Each content comes as 80-column lines and as one line without breaks (what enciphering gives).
// bench/run prints the ratios. `--peak-memory` measures instead the memory that a 100 MiB text
// costs the area and prints it as JSON; `--fresh <step>` runs a step that allocates for 100 MiB of
// text in a fresh process after the memory was idle, beside a bare program paying the same first
// touch (bench/fresh_step.h).
#include "bench/bare_fresh_memory.h"
#include "bench/fresh_step.h"
#include "frame/text_codec.h"
#include "widgets/text_area/text_area.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <benchmark/benchmark.h>

namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

enum class Shape { Lines80, OneLine };

// Printable Windows-1252 text; every 80 columns a CR LF unless it is one line.
std::string makeText(std::size_t size, Shape shape)
{
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
    if (shape == Shape::Lines80) {
        for (std::size_t i = 80; i + 1 < size; i += 82) {
            text[i] = '\r';
            text[i + 1] = '\n';
        }
    }
    return text;
}

template<class Widget>
struct Shown
{
    Shown()
    {
        // Like for like: the area never wraps, so neither does the widget it is measured against.
        if constexpr (std::is_same_v<Widget, QPlainTextEdit>)
            widget.setLineWrapMode(QPlainTextEdit::NoWrap);
        widget.resize(238, 237);
        widget.show();
        widget.setFocus();
        QApplication::processEvents();
    }
    Widget widget;
};

void typeAtStart(TextArea &area)
{
    area.edits().select(0, 0);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&area, &press);
    area.viewport()->repaint();
}

void typeAtStart(QPlainTextEdit &edit)
{
    QTextCursor cursor = edit.textCursor();
    cursor.movePosition(QTextCursor::Start);
    edit.setTextCursor(cursor);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&edit, &press);
    edit.viewport()->repaint();
}

void setText(TextArea &area, const std::string &bytes)
{
    area.setText(bytes);
    area.viewport()->repaint();
}

void setText(QPlainTextEdit &edit, const std::string &bytes)
{
    edit.setPlainText(ToQString(bytes));
    edit.viewport()->repaint();
}

// The keystroke a user makes comes after a large text is measured, a part at a time from the event
// loop; until then the area's range stands at a bound that typing does not move.
void settle(TextArea &area)
{
    while (area.isMeasuring())
        QCoreApplication::processEvents();
}

void settle(QPlainTextEdit &)
{
    QCoreApplication::processEvents();
}

std::string readText(const TextArea &area)
{
    return area.text();
}

std::string readText(const QPlainTextEdit &edit)
{
    return FromQString(edit.toPlainText());
}

template<class Widget>
void BM_SetAndPaint(benchmark::State &state, std::size_t size, Shape shape)
{
    Shown<Widget> shown;
    // Two contents that differ, so that every replacement is a real one.
    std::string texts[2] = {makeText(size, shape), makeText(size, shape)};
    texts[1][0] = 'Z';
    int which = 0;
    for (auto _ : state) {
        setText(shown.widget, texts[which]);
        which ^= 1;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

template<class Widget>
void BM_Keystroke(benchmark::State &state, std::size_t size, Shape shape)
{
    Shown<Widget> shown;
    setText(shown.widget, makeText(size, shape));
    settle(shown.widget);
    for (auto _ : state)
        typeAtStart(shown.widget);
}

template<class Widget>
void BM_ReadText(benchmark::State &state, std::size_t size, Shape shape)
{
    Shown<Widget> shown;
    setText(shown.widget, makeText(size, shape));
    for (auto _ : state) {
        std::string text = readText(shown.widget);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

std::string sizeName(std::size_t size)
{
    return size >= kMiB ? std::to_string(size / kMiB) + "MiB" : std::to_string(size / kKiB) + "KiB";
}

void registerAll()
{
    const std::size_t sizes[] = {kKiB, kMiB, 10 * kMiB, 100 * kMiB};
    for (Shape shape : {Shape::Lines80, Shape::OneLine}) {
        const std::string shapeName = shape == Shape::Lines80 ? "lines80" : "oneline";
        for (std::size_t size : sizes) {
            const std::string suffix = "/" + shapeName + "/" + sizeName(size);
            // The slow widget on large texts: one timed run is all the time allows.
            const bool slow = size >= kMiB;
            benchmark::RegisterBenchmark(("SetAndPaint/TextArea" + suffix).c_str(), BM_SetAndPaint<TextArea>,
                                         size, shape)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("Keystroke/TextArea" + suffix).c_str(), BM_Keystroke<TextArea>,
                                         size, shape)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("ReadText/TextArea" + suffix).c_str(), BM_ReadText<TextArea>, size,
                                         shape)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            if (size > 10 * kMiB)
                continue;
            auto *set = benchmark::RegisterBenchmark(("SetAndPaint/QPlainTextEdit" + suffix).c_str(),
                                                     BM_SetAndPaint<QPlainTextEdit>, size, shape);
            auto *key = benchmark::RegisterBenchmark(("Keystroke/QPlainTextEdit" + suffix).c_str(),
                                                     BM_Keystroke<QPlainTextEdit>, size, shape);
            auto *read = benchmark::RegisterBenchmark(("ReadText/QPlainTextEdit" + suffix).c_str(),
                                                      BM_ReadText<QPlainTextEdit>, size, shape);
            for (auto *b : {set, key, read}) {
                b->Unit(benchmark::kMillisecond)->UseRealTime();
                if (slow)
                    b->Iterations(size >= 10 * kMiB ? 1 : 3)->Repetitions(1);
            }
        }
    }
}

// Resident and peak resident set of this process, in bytes.
std::size_t statusField(const char *name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(name);
    while (std::getline(status, line)) {
        if (line.compare(0, length, name) == 0)
            return std::stoull(line.substr(length + 1)) * 1024;
    }
    return 0;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Prints, for a 100 MiB text of each shape, as multiples of its size: the area's own peak while
// it takes the text, paints it and takes a keystroke; the process's peak in that phase, the
// caller's copy of the text included; and the peak while the text is read back after the caller
// let its copy go.
int measurePeakMemory()
{
    const std::size_t size = 100 * kMiB;
    const auto ratio = [&](std::size_t bytes) {
        return static_cast<double>(bytes) / static_cast<double>(size);
    };
    std::printf("{");
    bool first = true;
    for (Shape shape : {Shape::Lines80, Shape::OneLine}) {
        Shown<TextArea> shown;
        const std::size_t base = statusField("VmRSS:");
        std::string source = makeText(size, shape);
        const std::size_t withSource = statusField("VmRSS:");
        resetPeak();
        setText(shown.widget, source);
        typeAtStart(shown.widget);
        const std::size_t peakSet = statusField("VmHWM:");
        std::string().swap(source); // frees it (assigning an empty string would keep the capacity)
        resetPeak();
        std::string back = shown.widget.text();
        benchmark::DoNotOptimize(back.data());
        const std::size_t peakRead = statusField("VmHWM:");
        std::printf("%s\"%s\": {\"area\": %.3f, \"with_caller\": %.3f, \"with_read\": %.3f}",
                    first ? "" : ", ", shape == Shape::Lines80 ? "lines80" : "oneline",
                    ratio(peakSet - withSource), ratio(peakSet - base), ratio(peakRead - base));
        first = false;
    }
    std::printf("}\n");
    return 0;
}

// The area a fresh step works on; it goes before the application.
std::unique_ptr<Shown<TextArea>> shown;

// The steps that allocate for 100 MiB of text: the area taking a new text and painting it, beside
// a byte copy into fresh memory that indexes as it goes; and the whole text read back, beside a
// byte copy into fresh memory.
std::vector<fresh::Step> freshSteps()
{
    constexpr std::size_t kSize = 100 * kMiB;
    static std::string text;
    static std::size_t read = 0;
    std::vector<fresh::Step> steps;
    for (Shape shape : {Shape::Lines80, Shape::OneLine}) {
        const std::string shapeName = shape == Shape::Lines80 ? "lines80" : "oneline";
        steps.push_back({
            .name = "SetAndPaint/TextArea/" + shapeName + "/100MiB",
            .bareName = "byte copy into fresh memory + index, one pass",
            .prepare =
                [shape] {
                    shown = std::make_unique<Shown<TextArea>>();
                    text = makeText(kSize, shape);
                },
            .bare = [] { benchmark::DoNotOptimize(bare::CopyAndIndex(text.data(), text.size())); },
            .step = [] { setText(shown->widget, text); },
            .complete = [] { return shown->widget.size() == TextArea::Pos(kSize); },
            .needs = 4 * kSize,
        });
        steps.push_back({
            .name = "ReadText/TextArea/" + shapeName + "/100MiB",
            .bareName = "byte copy into fresh memory",
            .prepare =
                [shape] {
                    shown = std::make_unique<Shown<TextArea>>();
                    text = makeText(kSize, shape);
                    setText(shown->widget, text);
                },
            .bare = [] { benchmark::DoNotOptimize(bare::Copy(text.data(), text.size())); },
            .step = [] { read = readText(shown->widget).size(); },
            .complete = [] { return read == kSize; },
            .needs = 4 * kSize,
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
    if (const std::optional<int> fresh = fresh::Main(
            argc, argv, freshSteps(), {}, [] { shown.reset(); }, [] { QApplication::processEvents(); }))
        return *fresh;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--peak-memory") == 0)
            return measurePeakMemory();
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
