// What the Qt benchmarks share, ours and the reference alike, so that both are measured
// the same way: memory read from /proc and the first paint for the start-up, the message loop
// for the cycles (bench/BenchCycles.h). No QTest here: a start-up loads nothing it does not use.
#pragma once

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "bench/BenchCycles.h"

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

// The loop of a Qt program, for the cycles: posts as the test driver makes them.
inline TLoop QtLoop()
{
    return {[](std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); },
            [] { QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5); }};
}

}  // namespace bench
