// The open-confirm cycle as every cycle benchmark runs it, ours and the reference's on every
// backend: the command line [--cycles N] [--batches B] [--warmup W], the cycle driven from the
// message loop, and the batched timing. Under callgrind only the measured cycles are
// instrumented (valgrind --instr-atstart=no), and their counts go to one dump.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_DUMP_STATS_AT(name) ((void)(name))
#endif

namespace bench {

struct TCycleOptions {
    int Cycles = 1000;
    int Batches = 10;
    int Warmup = 50;
};

inline TCycleOptions ParseCycleOptions(int argc, char** argv)
{
    TCycleOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        char* end = nullptr;
        const long parsed = std::strtol(argv[i + 1], &end, 10);
        if (end == argv[i + 1] || *end != '\0' || parsed < 0 || parsed > 100000000) {
            std::fprintf(stderr, "%s: %s wants a whole number, not '%s'\n", argv[0], argv[i],
                         argv[i + 1]);
            std::exit(2);
        }
        const int value = static_cast<int>(parsed);
        if (option == "--cycles")
            options.Cycles = value;
        else if (option == "--batches")
            options.Batches = value;
        else if (option == "--warmup")
            options.Warmup = value;
    }
    options.Batches = std::clamp(options.Batches, 1, std::max(1, options.Cycles));
    return options;
}

struct TCycleTiming {
    int Cycles = 0;            // how many were timed: whole batches only
    double MedianSeconds = 0;  // per cycle, the median over the batches
};

// Times the cycles in batches, `runOne` running one cycle; the warm-up is the caller's.
template <typename RunOne>
TCycleTiming TimeCycles(const TCycleOptions& options, RunOne runOne)
{
    const int perBatch = options.Cycles / options.Batches;
    std::vector<double> perCycle;
    for (int b = 0; b < options.Batches; ++b) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < perBatch; ++i)
            runOne();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        perCycle.push_back(took.count() / perBatch);
    }
    std::sort(perCycle.begin(), perCycle.end());
    const std::size_t n = perCycle.size();
    const double median =
        n % 2 == 1 ? perCycle[n / 2] : (perCycle[n / 2 - 1] + perCycle[n / 2]) / 2;
    return {perBatch * options.Batches, median};
}

// How a program's message loop is driven: `Post` runs an action from whatever loop runs then
// (the product window's modal one, say), `Step` handles messages until something happens.
struct TLoop {
    std::function<void(std::function<void()>)> Post;
    std::function<void()> Step;
};

// One open-confirm cycle: `Open` clicks the main window's button (on Qt the click returns once
// the product window is done, on Win32 it is posted); from the loop, `Confirm` clicks the
// product window's button once `Ready` holds (the window active, its edit focused, as a user
// would find it), and the cycle ends when `Closed` holds.
struct TCycle {
    std::function<void()> Open;
    std::function<bool()> Ready;
    std::function<void()> Confirm;
    std::function<bool()> Closed;
    std::function<bool()> Shown;  // the product window on screen, active or not
};

// The backend's click on the product window when it is shown but not active, as a user's
// mouse makes it (bench/Bench<backend>.cpp).
void ClickShownWindow();

// How often the product window was found shown but not active (another window had taken the
// focus) and was clicked to get it back: printed by every run, as a finding.
inline int& RefocusClicks()
{
    static int clicks = 0;
    return clicks;
}

[[noreturn]] inline void Fail(const char* what)
{
    std::printf("refocus_clicks=%d\n", RefocusClicks());
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

inline void RunCycle(const TLoop& loop, const TCycle& cycle)
{
    using Clock = std::chrono::steady_clock;
    // A product window that is shown but not active gets one click after this long; if that
    // does not bring it back, the run fails.
    constexpr auto kInactive = std::chrono::seconds(2);
    constexpr auto kAfterClick = std::chrono::seconds(10);
    constexpr auto kGiveUp = std::chrono::seconds(30);
    const Clock::time_point start = Clock::now();
    bool confirmed = false;
    bool clicked = false;
    Clock::time_point shownSince{};
    std::function<void()> poll = [&] {
        if (cycle.Ready()) {
            confirmed = true;
            cycle.Confirm();
            return;
        }
        const Clock::time_point now = Clock::now();
        if (now - start > kGiveUp)
            Fail("the product window did not open and get ready");
        if (cycle.Shown()) {
            if (shownSince == Clock::time_point{}) {
                shownSince = now;
            } else if (!clicked && now - shownSince > kInactive) {
                clicked = true;
                shownSince = now;
                ++RefocusClicks();
                std::fprintf(stderr, "the product window was shown but not active: clicked it\n");
                ClickShownWindow();
            } else if (clicked && now - shownSince > kAfterClick) {
                Fail("the product window stayed inactive after a click on it");
            }
        }
        loop.Post(poll);
    };
    loop.Post(poll);
    cycle.Open();
    while (!(confirmed && cycle.Closed())) {
        if (Clock::now() - start > kGiveUp)
            Fail("the product window did not confirm and close");
        loop.Step();
    }
}

inline int RunCycles(int argc, char** argv, const TLoop& loop, const TCycle& cycle)
{
    const TCycleOptions options = ParseCycleOptions(argc, argv);
    for (int i = 0; i < options.Warmup; ++i)
        RunCycle(loop, cycle);
    CALLGRIND_START_INSTRUMENTATION;
    const TCycleTiming timing = TimeCycles(options, [&] { RunCycle(loop, cycle); });
    CALLGRIND_DUMP_STATS_AT("cycles");
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("cycles=%d\nbatches=%d\ncycle_ns_median=%.0f\nrefocus_clicks=%d\n", timing.Cycles,
                options.Batches, timing.MedianSeconds * 1e9, RefocusClicks());
    return 0;
}

}  // namespace bench
