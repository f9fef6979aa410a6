// What the Qt benchmarks share, ours and the reference alike, so that both are measured
// the same way: memory read from /proc, callgrind markers, the click and the cycle driver.
#pragma once

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "bench/CycleOptions.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_DUMP_STATS_AT(name) ((void)(name))
#endif

namespace bench {

// A field of /proc/self/status in kB (VmRSS, VmHWM), or -1.
inline long StatusKb(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}

// The memory figures at first paint; run.sh reads these lines.
struct TFirstPaint {
    long HwmKb = -1;
    long RssKb = -1;

    // Called once the window has painted: closes callgrind's first part, then reads memory.
    void Reached()
    {
        CALLGRIND_DUMP_STATS_AT("first-paint");
        HwmKb = StatusKb("VmHWM");
        RssKb = StatusKb("VmRSS");
        // Where the memory goes, mapping by mapping, for bench/smaps.py.
        if (const char* path = std::getenv("BENCH_SMAPS")) {
            std::ofstream(path) << std::ifstream("/proc/self/smaps").rdbuf();
        }
    }
    void Print() const { std::printf("vm_hwm_kb=%ld\nvm_rss_kb=%ld\n", HwmKb, RssKb); }
};

// Calls `reached` once, from the event loop, after `window` has painted for the first time,
// so that the whole window is painted and flushed by then.
class TFirstPaintWatch : public QObject {
public:
    TFirstPaintWatch(QWidget* window, std::function<void()> reached)
        : QObject(window), FReached(std::move(reached))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !FSeen) {
            FSeen = true;
            QMetaObject::invokeMethod(this, FReached, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> FReached;
    bool FSeen = false;
};

// A left click in the middle of `widget`, delivered through its window as the mouse's would
// be, so that modality applies; returns after the click has been handled.
inline void Click(QWidget* widget)
{
    QWidget* window = widget->window();
    const QPoint centre = widget->mapTo(window, widget->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, centre);
}

// Handles events until `done` holds.
inline void RunUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// One open-confirm cycle: `open` clicks the main window's button and returns once the product
// window has closed; meanwhile, from inside its modal loop, `confirm` runs as soon as `ready`
// holds (the window active, the edit focused, as a user would find it).
struct TCycle {
    std::function<void()> Open;
    std::function<bool()> Ready;
    std::function<void()> Confirm;
};

inline void PollThenConfirm(const TCycle& cycle, bool& confirmed)
{
    if (cycle.Ready()) {
        cycle.Confirm();
        confirmed = true;
    } else {
        QTimer::singleShot(0, [&cycle, &confirmed] { PollThenConfirm(cycle, confirmed); });
    }
}

inline void RunCycle(const TCycle& cycle)
{
    bool confirmed = false;
    QTimer::singleShot(0, [&cycle, &confirmed] { PollThenConfirm(cycle, confirmed); });
    cycle.Open();
    if (!confirmed) {
        // The click opened no modal window: a broken bench, not a slow one.
        std::fprintf(stderr, "the product window did not open and confirm\n");
        std::exit(1);
    }
}

// Command line: [--cycles N] [--batches B] [--warmup W]. Under callgrind only the measured
// cycles are instrumented (valgrind --instr-atstart=no), and their counts go to one dump.
inline int RunCycles(int argc, char** argv, const TCycle& cycle)
{
    const TCycleOptions options = ParseCycleOptions(argc, argv);
    for (int i = 0; i < options.Warmup; ++i)
        RunCycle(cycle);
    CALLGRIND_START_INSTRUMENTATION;
    const TCycleTiming timing = TimeCycles(options, [&cycle] { RunCycle(cycle); });
    CALLGRIND_DUMP_STATS_AT("cycles");
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("cycles=%d\nbatches=%d\ncycle_ns_median=%.0f\nvm_rss_kb=%ld\n", timing.Cycles,
                options.Batches, timing.MedianSeconds * 1e9, StatusKb("VmRSS"));
    return 0;
}

}  // namespace bench
