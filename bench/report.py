"""Writes the benchmark report (Markdown) from what bench/run.sh collected.

   report.py RESULTS RUNS CYCLES ROUNDS X11_CYCLES
"""
import glob
import json
import os
import platform
import re
import statistics
import subprocess
import sys

results, runs, cycles = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rounds, x11_cycles = int(sys.argv[4]), int(sys.argv[5])

# Where each figure should stay, as ours over the reference.
TARGET_STARTUP = 1.05
TARGET_CYCLE = 1.10
TARGET_WIN32_SIZE = 1.30
TARGET_WIN32_WORKING_SET = 1.02
# On Linux, ahead of plain Qt: start-up, memory and the cycle's instructions below it, the
# cycle's wall-clock on X11 within its noise.
TARGET_LINUX_STARTUP = 0.99
TARGET_LINUX_MEMORY = 1.00
TARGET_LINUX_CYCLE = 1.00
TARGET_LINUX_CYCLE_X11 = 1.02


def values(pattern):
    """key=value lines of every file matching pattern, as {key: [numbers]}."""
    found = {}
    for name in sorted(glob.glob(os.path.join(results, pattern))):
        with open(name) as f:
            for line in f:
                key, sep, value = line.strip().partition("=")
                if sep:
                    found.setdefault(key, []).append(float(value))
    return found


def median(pattern, key):
    found = values(pattern).get(key)
    return statistics.median(found) if found else None


def startup_seconds(who):
    path = os.path.join(results, "startup.json")
    if os.path.exists(path):
        with open(path) as f:
            for r in json.load(f)["results"]:
                if r["command"] == ("ours" if who == "ours" else "reference"):
                    return r["median"]
        return None
    path = os.path.join(results, f"startup-{who}.ns")
    if os.path.exists(path):
        with open(path) as f:
            return statistics.median(int(x) for x in f if x.strip()) / 1e9
    return None


def callgrind_total(name):
    """Instructions in the client-dumped part (up to first paint, or the measured cycles)."""
    path = os.path.join(results, "callgrind", name + ".out.1")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        for line in f:
            if line.startswith("totals:") or line.startswith("summary:"):
                return int(line.split()[1])
    return None


def callgrind_median(prefix):
    """The median over the runs PREFIX-1, PREFIX-2, ..."""
    found = [callgrind_total(os.path.basename(p)[:-len(".out.1")])
             for p in glob.glob(os.path.join(results, "callgrind", prefix + "-[0-9].out.1"))]
    found = [n for n in found if n is not None]
    return statistics.median(found) if found else None


def x11_round_ratios():
    """ours/reference of each round of the X11 cycles: the two ran one right after the other."""
    ratios = []
    for i in range(1, rounds + 1):
        o = values(f"cycles-x11-ours.{i}").get("cycle_ns_median")
        r = values(f"cycles-x11-ref.{i}").get("cycle_ns_median")
        if o and r:
            ratios.append(o[0] / r[0])
    return ratios


def own_code(name):
    """Instructions spent in our own functions (the layer and the forms), self cost only."""
    path = os.path.join(results, "callgrind", name + ".out.1")
    if not os.path.exists(path):
        return None
    text = subprocess.run(["callgrind_annotate", "--auto=no", "--threshold=100", path],
                          capture_output=True, text=True).stdout
    total = 0
    for line in text.splitlines():
        m = re.match(r"\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+(\S+?):(.*)", line)
        if m and re.search(r"/(ui|forms)/", m.group(2)) or (m and re.match(r"\s*(ui::|TFrm)", m.group(3))):
            total += int(m.group(1).replace(",", ""))
    return total


def ratio(a, b):
    return a / b if a is not None and b else None


def fmt(value, unit):
    if value is None:
        return "n/a"
    if unit == "Ir":
        return f"{value / 1e6:.2f} M"
    if unit == "s":
        return f"{value * 1e3:.1f} ms" if value >= 1e-3 else f"{value * 1e6:.0f} us"
    if unit == "kB":
        return f"{value / 1024:.1f} MiB" if value >= 1024 else f"{value:.0f} KiB"
    if unit == "B":
        return f"{value:,.0f} B"
    return str(value)


rows = []


def row(what, ours, ref, unit, target=None):
    r = ratio(ours, ref)
    mark = ""
    if r is not None and target is not None and r > target:
        mark = " (above)"
    rows.append(f"| {what} | {fmt(ours, unit)} | {fmt(ref, unit)} | "
                f"{'n/a' if r is None else f'{r:.3f}'}{mark} | "
                f"{'' if target is None else f'<= {target:.2f}'} |")


row("start-up to first paint on X11, instructions (median of 3)",
    callgrind_median("startup-ours"), callgrind_median("startup-ref"), "Ir", TARGET_LINUX_STARTUP)
row("start-up to first paint offscreen, instructions",
    callgrind_total("startup-offscreen-ours"), callgrind_total("startup-offscreen-ref"), "Ir",
    TARGET_LINUX_STARTUP)
row(f"start-up to exit after first paint on X11, wall-clock median of {runs}",
    startup_seconds("ours"), startup_seconds("ref"), "s")
row("resident memory at first paint on X11, VmHWM (median of 5)",
    median("memory-ours.*", "vm_hwm_kb"), median("memory-ref.*", "vm_hwm_kb"), "kB",
    TARGET_LINUX_MEMORY)
row("resident memory at first paint on X11, VmRSS (median of 5)",
    median("memory-ours.*", "vm_rss_kb"), median("memory-ref.*", "vm_rss_kb"), "kB",
    TARGET_LINUX_MEMORY)
cg_ours, cg_ref = callgrind_total("cycles-ours"), callgrind_total("cycles-ref")
row(f"one open-confirm cycle offscreen, instructions (over {cycles})",
    cg_ours / cycles if cg_ours else None, cg_ref / cycles if cg_ref else None, "Ir",
    TARGET_LINUX_CYCLE)
wall_ours = median("cycles-x11-ours.*", "cycle_ns_median")
wall_ref = median("cycles-x11-ref.*", "cycle_ns_median")
row(f"one open-confirm cycle on X11, wall-clock (median of {rounds} runs in turn, "
    f"each the median of 10 batches of {x11_cycles // 10})",
    wall_ours / 1e9 if wall_ours else None, wall_ref / 1e9 if wall_ref else None, "s",
    TARGET_LINUX_CYCLE_X11)
wall_ours = median("cycles-ours.*", "cycle_ns_median")
wall_ref = median("cycles-ref.*", "cycle_ns_median")
row("one open-confirm cycle offscreen, wall-clock (median of 3 runs x 10 batches)",
    wall_ours / 1e9 if wall_ours else None, wall_ref / 1e9 if wall_ref else None, "s")

own_startup = own_code("startup-offscreen-ours")
own_cycles = own_code("cycles-ours")


def wine_rows():
    found = values("wine-*.txt")
    if not found:
        return None
    cycles_run = int(found.get("wine_cycles", [0])[0])
    lines = ["| measure | ours | reference | ours/reference | target |", "|---|---|---|---|---|"]
    for label, key, unit, target in (
            ("ProductDemo.exe stripped as shipped, beside the reference (which carries the "
             "benchmarks' code)", "exe_bytes", "B", TARGET_WIN32_SIZE),
            ("the same, like for like: ours with the benchmarks' code too (bench_startup.exe)",
             "bench_exe_bytes", "B", TARGET_WIN32_SIZE),
            (f"start-up to exit after first paint (`wine` run), median of {runs}", "startup_s", "s",
             None),
            ("main() to first paint, in the program, median of 15", "paint_s", "s", TARGET_STARTUP),
            ("private bytes at first paint (PagefileUsage), median of 15", "private_kb", "kB",
             TARGET_STARTUP),
            ("working set at first paint (Wine's VmRSS, shared file pages included), median of 15",
             "working_set_kb", "kB", TARGET_WIN32_WORKING_SET),
            ("of which the theme file's pages, median of 15", "theme_kb", "kB", None),
            (f"one open-confirm cycle (median of 3 runs x 10 batches of {cycles_run // 10})",
             "cycle_s", "s", TARGET_CYCLE)):
        o = found.get("ours_" + key)
        r = found.get("ref_" + key)
        o = statistics.median(o) if o else None
        r = statistics.median(r) if r else None
        rr = ratio(o, r)
        mark = " (above)" if rr is not None and target is not None and rr > target else ""
        lines.append(f"| {label} | {fmt(o, unit)} | {fmt(r, unit)} | "
                     f"{'n/a' if rr is None else f'{rr:.3f}'}{mark} | "
                     f"{'' if target is None else f'<= {target:.2f}'} |")
    return lines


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
    load = os.getloadavg()[0]
    return f"{cpu}, {os.cpu_count()} cores, load {load:.1f} when the report was written; {platform.platform()}"


out = [
    "# Benchmarks",
    "",
    f"{machine()}. X11 is a private Xvfb display with openbox, offscreen Qt's platform "
    "without a screen. The machine is shared and noisy: instruction counts repeat within "
    "about 0.1 % offscreen and 1 % on X11, wall-clock times within 10-30 %.",
    "The reference (`bench/reference_qt.cpp`) is the same two windows written straight on Qt 6 "
    "Widgets; both run the same way in the same run.",
    "",
    "| measure | ours | reference | ours/reference | target |",
    "|---|---|---|---|---|",
    *rows,
    "",
]
ratios = x11_round_ratios()
if ratios:
    out += [f"The X11 cycle run by run, ours over the reference's run right before or after it: "
            f"median {statistics.median(ratios):.3f}, from {min(ratios):.3f} to "
            f"{max(ratios):.3f}.", ""]
if own_startup is not None or own_cycles is not None:
    out += [
        "Our own code (the layer and the forms, self cost): "
        f"{fmt(own_startup, 'Ir')} of the start-up, "
        f"{fmt(own_cycles / cycles if own_cycles else None, 'Ir')} per cycle.",
        "",
    ]
out += ["## Windows (under Wine, wall-clock only)", ""]
wine = wine_rows()
out += (["The reference is `bench/reference_win32.cpp`, the same windows on the plain Win32 API; "
             "both are measured stripped, as they ship.", ""]
        + wine) if wine else ["Not measured: no mingw-w64 or Wine on this machine, or the Win32 build failed."]
out += [
    "",
    "Callgrind's files are in `results/callgrind/` beside this report; "
    "`callgrind_annotate --inclusive=yes FILE.out.1` shows where the instructions go.",
]
print("\n".join(out))
