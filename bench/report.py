"""Writes the benchmark report (Markdown) from what bench/run.sh and bench/run-wine.sh
collected: every figure as ours over the reference, the median over runs taken in pairs, with
the spread of the pairs' ratios.

   report.py RESULTS CYCLES X11_CYCLES
"""
import glob
import os
import platform
import statistics
import sys

results, cycles, x11_cycles = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])

# Where each figure should stay, as ours over the reference.
TARGET_LINUX_STARTUP = 0.97
TARGET_LINUX_MEMORY = 1.00
TARGET_LINUX_CYCLE = 1.00
TARGET_WINE_STARTUP = 1.05
TARGET_WINE_CYCLE = 1.10
TARGET_WINE_WORKING_SET = 1.02


def lines(path):
    """The key=value lines of one run's file, as {key: number}."""
    found = {}
    with open(path) as f:
        for line in f:
            key, sep, value = line.strip().partition("=")
            if sep:
                try:
                    found[key] = float(value)
                except ValueError:
                    pass
    return found


def run_pairs(name, key, scale=1.0):
    """[(ours, ref)] of `key` over the pairs of runs in NAME/, both runs present."""
    found = []
    for path in sorted(glob.glob(os.path.join(results, name, "ours.*"))):
        i = path.rsplit(".", 1)[1]
        other = os.path.join(results, name, "ref." + i)
        if not os.path.exists(other):
            continue
        o, r = lines(path).get(key), lines(other).get(key)
        if o is not None and r is not None:
            found.append((o * scale, r * scale))
    return found


def callgrind_total(path):
    """Instructions in the client-dumped part (up to first paint, or the measured cycles)."""
    if not os.path.exists(path):
        return None
    with open(path) as f:
        for line in f:
            if line.startswith("totals:") or line.startswith("summary:"):
                return int(line.split()[1])
    return None


def callgrind_pairs(name, scale=1.0, value=callgrind_total):
    """[(ours, ref)] of `value` of each pair of callgrind files in callgrind/NAME/."""
    found = []
    for path in sorted(glob.glob(os.path.join(results, "callgrind", name, "ours.*.out.1"))):
        o = value(path)
        r = value(path.replace("/ours.", "/ref."))
        if o and r:
            found.append((o * scale, r * scale))
    return found


def callgrind_events(path):
    """The totals of a run under the cache model, by event (Ir, I1mr, ...), and its caches."""
    events, totals, caches = None, None, {}
    if not os.path.exists(path):
        return None, caches
    with open(path) as f:
        for line in f:
            if line.startswith("events:"):
                events = line.split()[1:]
            elif line.startswith("totals:") and events:
                totals = dict(zip(events, (int(v) for v in line.split()[1:])))
            elif line.startswith("desc: ") and " cache: " in line:
                level, _, geometry = line[len("desc: "):].partition(" cache: ")
                caches[level] = geometry.strip()
    return totals, caches


def miss_pairs(name, events, scale=1.0):
    """[(ours, ref)] of the sum of `events` over the pairs of cache-model runs."""
    def misses(path):
        totals, _ = callgrind_events(path)
        if totals and all(e in totals for e in events):
            return sum(totals[e] for e in events)
        return None
    return callgrind_pairs(name, scale, misses)


def last_level_cache(name):
    for path in sorted(glob.glob(os.path.join(results, "callgrind", name, "ours.*.out.1"))):
        return callgrind_events(path)[1].get("LL", "")
    return ""


def fmt(value, unit):
    if value is None:
        return "n/a"
    if unit == "Ir":
        return f"{value / 1e6:.2f} M"
    if unit == "s":
        return f"{value * 1e3:.1f} ms" if value >= 1e-3 else f"{value * 1e6:.0f} µs"
    if unit == "kB":
        return f"{value / 1024:.1f} MiB" if value >= 1024 else f"{value:.0f} KiB"
    if unit == "B":
        return f"{value:,.0f} B"
    if unit == "count":
        return f"{value / 1e3:.1f} k"
    return str(value)


def row(what, pairs, unit, target=None):
    """A table row: the medians, the median of the pairs' ratios and their spread."""
    if not pairs:
        return f"| {what} | n/a | n/a | n/a | | {'' if target is None else f'<= {target:.2f}'} |"
    ours = statistics.median(o for o, _ in pairs)
    ref = statistics.median(r for _, r in pairs)
    ratios = sorted(o / r for o, r in pairs)
    ratio = statistics.median(ratios)
    mark = " (above)" if target is not None and ratio > target else ""
    spread = f"{ratios[0]:.3f} to {ratios[-1]:.3f}" if len(ratios) > 1 else "one pair"
    return (f"| {what} | {fmt(ours, unit)} | {fmt(ref, unit)} | {ratio:.3f}{mark} | {spread} "
            f"({len(pairs)}) | {'' if target is None else f'<= {target:.2f}'} |")


HEADER = ["| measure | ours | reference | ours/reference, median | spread (pairs) | target |",
          "|---|---|---|---|---|---|"]


def findings(names):
    """The runs that failed and the product windows that had to be clicked back."""
    out = []
    for name in names:
        failed = os.path.join(results, name, "failed")
        if os.path.exists(failed):
            with open(failed) as f:
                out.append(f"- {name}: failed runs: " + "; ".join(l.strip() for l in f if l.strip()) + ".")
        for who, label in (("ours", "ours"), ("ref", "the reference")):
            clicks = sum(lines(p).get("refocus_clicks", 0)
                         for p in glob.glob(os.path.join(results, name, who + ".*")))
            if clicks:
                out.append(f"- {name}: {label} stalled {clicks:.0f} times (the window to be "
                           f"clicked was not active, and the click went nowhere); a user's click "
                           f"on the window brought it back each time.")
    return out


def machine():
    cpu = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return (f"{cpu}, {os.cpu_count()} cores, load {os.getloadavg()[0]:.1f} when the report was "
            f"written; {platform.platform()}")


linux = HEADER + [
    row("start-up to first paint on X11, instructions", callgrind_pairs("startup-x11"), "Ir",
        TARGET_LINUX_STARTUP),
    row("start-up to first paint offscreen, instructions", callgrind_pairs("startup-offscreen"),
        "Ir", TARGET_LINUX_STARTUP),
    row("start-up to exit after first paint on X11, wall-clock",
        run_pairs("startup-x11", "wall_ns", 1e-9), "s"),
    row("resident memory at first paint on X11, VmHWM", run_pairs("startup-x11", "vm_hwm_kb"),
        "kB", TARGET_LINUX_MEMORY),
    row("resident memory at first paint on X11, VmRSS", run_pairs("startup-x11", "vm_rss_kb"),
        "kB", TARGET_LINUX_MEMORY),
    row(f"one open-confirm cycle offscreen, instructions (over {cycles})",
        callgrind_pairs("cycles-offscreen", 1 / cycles), "Ir", TARGET_LINUX_CYCLE),
    row(f"one open-confirm cycle offscreen, wall-clock (each run the median of 10 batches of "
        f"{cycles // 10})", run_pairs("cycles-offscreen", "cycle_ns_median", 1e-9), "s",
        TARGET_LINUX_CYCLE),
    row(f"one open-confirm cycle on X11, wall-clock (each run the median of 10 batches of "
        f"{x11_cycles // 10})", run_pairs("cycles-x11", "cycle_ns_median", 1e-9), "s",
        TARGET_LINUX_CYCLE),
    row("one open-confirm cycle offscreen, first-level cache misses (callgrind's model)",
        miss_pairs("cycles-cache", ["I1mr", "D1mr", "D1mw"], 1 / cycles), "count"),
    row(f"one open-confirm cycle offscreen, misses of an L2 as this machine's "
        f"({last_level_cache('cycles-cache') or 'not measured'}; callgrind's model)",
        miss_pairs("cycles-cache", ["ILmr", "DLmr", "DLmw"], 1 / cycles), "count"),
]


def wine_section():
    size = os.path.join(results, "wine-size.txt")
    if not os.path.exists(size):
        return ["Not measured: no mingw-w64 or Wine on this machine, or the Win32 build failed."]
    s = lines(size)
    out = ["The references are `bench/ReferenceWin32.h`, the same windows on the plain Win32 API "
           "with the program's flags: as programs that ship (`reference_win32.c`, built as C and, "
           "the same source, as C++), and measured as ours is (`reference_win32_startup.cpp`, "
           "`reference_win32_cycles.cpp`). All stripped, as they ship.", "",
           "| size | ours | reference | ours/reference |", "|---|---|---|---|"]
    for label, key in (("ProductDemo.exe beside the windows in plain C", "ref_c_exe_bytes"),
                       ("ProductDemo.exe beside the same source built as C++", "ref_cxx_exe_bytes")):
        if s.get(key):
            out.append(f"| {label} | {fmt(s['ours_exe_bytes'], 'B')} | {fmt(s[key], 'B')} | "
                       f"{s['ours_exe_bytes'] / s[key]:.2f} |")
    sizes_md = os.path.join(results, "wine-sizes.md")
    if os.path.exists(sizes_md):
        with open(sizes_md) as f:
            out += ["", "Where the bytes go (from the linker's map files, `bench/sizes.py`):", "",
                    f.read().rstrip()]
    meta = lines(os.path.join(results, "wine-meta.txt")) if os.path.exists(
        os.path.join(results, "wine-meta.txt")) else {}
    wine_cycles = int(meta.get("wine_cycles", 0))
    out += ["", *HEADER,
            row("start-up to exit after first paint (`wine` run), wall-clock",
                run_pairs("wine-startup", "wall_ns", 1e-9), "s"),
            row("main() to first paint, in the program", run_pairs("wine-startup", "main_to_paint_s"),
                "s", TARGET_WINE_STARTUP),
            row("private bytes at first paint (PagefileUsage)", run_pairs("wine-startup", "private_kb"),
                "kB", TARGET_WINE_STARTUP),
            row("working set at first paint (Wine's VmRSS, shared file pages included)",
                run_pairs("wine-startup", "working_set_kb"), "kB", TARGET_WINE_WORKING_SET),
            row("of which the theme file's pages", run_pairs("wine-startup", "theme_kb"), "kB"),
            row(f"one open-confirm cycle (each run the median of 10 batches of {wine_cycles // 10})",
                run_pairs("wine-cycles", "cycle_ns_median", 1e-9), "s", TARGET_WINE_CYCLE)]
    return out


found = findings(["startup-x11", "cycles-x11", "cycles-offscreen", "wine-startup", "wine-cycles"])
out = [
    "# Benchmarks",
    "",
    f"{machine()}. X11 is a private Xvfb display with openbox, offscreen Qt's platform "
    "without a screen. Each figure is ours over the reference, the median over runs taken in "
    "pairs (one right after the other, who goes first alternating, pinned to one core), with "
    "the spread of the pairs' ratios. Instruction counts (callgrind) repeat within about 0.1 % "
    "offscreen and 1 % on X11; wall-clock times on a shared machine move far more.",
    "The reference (`bench/ReferenceQt.h`) is the same two windows written straight on Qt 6 "
    "Widgets, and its start-up program loads no more than ours (no QtTest).",
    "",
    *linux,
    "",
    "## Windows (under Wine, wall-clock only)",
    "",
    *wine_section(),
    "",
    "## Findings",
    "",
    *(found or ["- Every run ended as it should; no cycle stalled."]),
    "",
    "Callgrind's files are in `results/callgrind/` beside this report; "
    "`callgrind_annotate --inclusive=yes FILE.out.1` shows where the instructions go.",
]
print("\n".join(out))
