// The cycle benchmarks' command line, the same on both backends:
// [--cycles N] [--batches B] [--warmup W].
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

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
