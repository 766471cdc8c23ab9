// Key texts of 1 KiB, 1 MiB and 10 MiB through the real window offscreen: a paste into the key
// field (Ctrl+V, with the repaint that follows), and "Criptografar" with that key text until its
// error box is open (the box is closed as soon as its modal loop runs). Held to: the box within a
// second for 10 MiB. Beside them, the accessible range extents that a screen reader asks over the
// whole of a 300 MiB text: as the program answers them (the area's range rectangle), held to a few
// milliseconds, and as the accessibility bridge alone would (every offset in turn).
//
// `--peak-memory <MiB>` runs in a fresh process instead: the key field's memory road
// (tests/support/key_memory_road.h) with a key text of that size; it prints as JSON the resident
// set before the paste, the peak of the paste, the peak of the whole road (VmHWM) and the resident
// set once the box has closed, with whether the paste was taken and the box shown.
#include "platform/accessible_text_ranges.h"
#include "tests/support/key_memory_road.h"
#include "ui/uvelumo.h"
#include "widgets/key_field.h"
#include "widgets/picture_button.h"
#include "widgets/text_area/text_area.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int kSizes[] = {1 << 10, 1 << 20, 10 << 20};

QString keyTextOf(int size)
{
    return QString(size, QLatin1Char('k')); // no number: the conversion failure's box
}

struct Window
{
    Window()
    {
        window.showAtStart();
        QApplication::processEvents();
        key = window.findChild<KeyField *>(QStringLiteral("edtChave"));
        encipher = window.findChild<PictureButton *>(QStringLiteral("btnCriptografar"));
    }
    TfrmVelumo window;
    KeyField *key = nullptr;
    PictureButton *encipher = nullptr;
};

void pasteInto(KeyField &field)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(&field, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(&field, &release);
    field.repaint();
    QApplication::processEvents();
}

void BM_PasteKeyText(benchmark::State &state)
{
    Window w;
    QApplication::clipboard()->setText(keyTextOf(static_cast<int>(state.range(0))));
    w.key->setFocus();
    for (auto _ : state) {
        state.PauseTiming();
        w.key->clear();
        QApplication::processEvents();
        state.ResumeTiming();
        pasteInto(*w.key);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_EncipherToErrorBox(benchmark::State &state)
{
    Window w;
    w.key->setText(keyTextOf(static_cast<int>(state.range(0))));
    QApplication::processEvents();
    for (auto _ : state) {
        // Ends the box's modal loop as soon as it runs: the box is built, laid out and shown.
        QTimer::singleShot(0, [] {
            if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                box->done(0);
        });
        w.encipher->click();
    }
}

// One area of 300 MiB of short lines for both range rows.
QAccessibleTextInterface *hugeAccessibleText()
{
    static TextArea *area = [] {
        auto *made = new TextArea;
        made->resize(233, 233);
        std::string text = "Bom dia, at\xE9 logo. \r\n";
        while (text.size() < (300u << 20))
            text += text;
        made->setText(text);
        return made;
    }();
    return QAccessible::queryAccessibleInterface(area)->textInterface();
}

void BM_AccessibleRangeExtents(benchmark::State &state)
{
    QAccessibleTextInterface *access = hugeAccessibleText();
    const auto *range = dynamic_cast<const AccessibleTextRanges *>(access);
    const int count = access->characterCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(range->rangeRect(0, count));
}

void BM_AccessibleRangeExtentsOffsetByOffset(benchmark::State &state)
{
    QAccessibleTextInterface *access = hugeAccessibleText();
    const int count = access->characterCount();
    for (auto _ : state) {
        QRect rect = access->characterRect(0);
        for (int i = 1; i <= count; ++i)
            rect |= access->characterRect(i);
        benchmark::DoNotOptimize(rect);
    }
}

void registerAll()
{
    for (const int size : kSizes) {
        const std::string name =
            size >= (1 << 20) ? std::to_string(size >> 20) + "MiB" : std::to_string(size >> 10) + "KiB";
        benchmark::RegisterBenchmark(("PasteKeyText/" + name).c_str(), BM_PasteKeyText)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(("EncipherToErrorBox/" + name).c_str(), BM_EncipherToErrorBox)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::RegisterBenchmark("AccessibleRangeExtents/300MiB", BM_AccessibleRangeExtents)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("AccessibleRangeExtentsOffsetByOffset/300MiB",
                                 BM_AccessibleRangeExtentsOffsetByOffset)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

int measurePeakMemory(int mebibytes)
{
    const KeyMemoryFigures f =
        RunKeyMemoryRoad(static_cast<qsizetype>(mebibytes) << 20, KeyEntry::Paste, [] {});
    std::printf("{\"key\": %lld, \"taken\": %s, \"box\": %s, \"before\": %lld, \"paste_peak\": %lld, "
                "\"road_peak\": %lld, \"after\": %lld}\n",
                f.key, f.taken ? "true" : "false", f.boxShown ? "true" : "false", f.before, f.pastePeak,
                f.roadPeak, f.after);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--peak-memory") == 0)
            return measurePeakMemory(std::atoi(argv[i + 1]));
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
