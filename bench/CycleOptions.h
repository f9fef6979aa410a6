// What the cycle benchmarks share on both backends: the command line
// [--cycles N] [--batches B] [--warmup W], and the batched timing.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
