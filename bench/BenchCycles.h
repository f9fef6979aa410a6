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
#include <memory>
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

// The backend's click, as a user's mouse makes it, on the window that a user works in: the
// product window when it is shown, the main window otherwise (bench/Bench<backend>.cpp).
void ClickShownWindow();

// How often a cycle made no progress because its window was not active (another window had
// taken the focus, and a click went nowhere) and the window was clicked to get it back:
// printed by every run, as a finding.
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

namespace detail {

using Clock = std::chrono::steady_clock;

struct TCycleState {
    Clock::time_point Start;
    Clock::time_point Since;  // of the last step forward
    bool Confirmed = false;
    bool Clicked = false;
    bool Done = false;
};

// Posted again and again from the loop until the cycle is done. A cycle that makes no
// progress for a while gets what a user would do: a click on the window, and then the click
// that went nowhere once more; if that does not help either, the run fails.
inline void Poll(const TLoop& loop, const TCycle& cycle, const std::shared_ptr<TCycleState>& state)
{
    if (state->Done)
        return;  // a post left from a cycle that has ended
    constexpr auto kStalled = std::chrono::seconds(5);
    const Clock::time_point now = Clock::now();
    if (!state->Confirmed && cycle.Ready()) {
        state->Confirmed = true;
        state->Since = now;
        cycle.Confirm();
    } else if (state->Confirmed && !cycle.Shown()) {
        return;  // the window has closed: the loop in RunCycle sees the rest
    } else if (now - state->Since > kStalled) {
        if (state->Clicked)
            Fail("no progress after a click on the window: it stays inactive");
        state->Clicked = true;
        state->Since = now;
        ++RefocusClicks();
        std::fprintf(stderr, "a cycle made no progress for %lld s (the product window %s): "
                     "the window is clicked\n", static_cast<long long>(kStalled.count()),
                     cycle.Shown() ? "shown but not ready" : "not shown");
        ClickShownWindow();
        if (!cycle.Shown())
            cycle.Open();  // the click on the main window's button went nowhere
        else
            state->Confirmed = false;  // so did the one on the product window's, if any
    }
    loop.Post([&loop, &cycle, state] { Poll(loop, cycle, state); });
}

}  // namespace detail

inline void RunCycle(const TLoop& loop, const TCycle& cycle)
{
    constexpr auto kGiveUp = std::chrono::seconds(30);
    auto state = std::make_shared<detail::TCycleState>();
    state->Start = state->Since = detail::Clock::now();
    loop.Post([&loop, &cycle, state] { detail::Poll(loop, cycle, state); });
    cycle.Open();
    while (!(state->Confirmed && !cycle.Shown() && cycle.Closed())) {
        if (detail::Clock::now() - state->Start > kGiveUp)
            Fail("the product window did not open, confirm and close");
        loop.Step();
    }
    state->Done = true;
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
