"""Writes the measured figures of docs/performance.md from the files of one benchmark run
(kept in docs/measured/ by bench/run.sh), or with --check says whether the document still
holds what those files give.

Usage: python3 bench/figures.py [--check] MEASURED_DIR DOCUMENT
"""
import json
import pathlib
import re
import statistics
import sys
from collections import defaultdict

BEGIN = "<!-- measured figures: made by bench/figures.py from docs/measured/ -->"
END = "<!-- end of measured figures -->"
# Stages the workers share run at the bandwidth of all cores, the others at one core's.
SHARED = {"geometric", "bond lines", "discs"}
# The sweep of the default world before small worlds were scanned over their whole list (s, on
# the 15 cores of the machine whose run the notes keep), which the goal is held against.
SWEEP_BEFORE = 4.95


def medians(path):
    times, every = defaultdict(list), defaultdict(list)
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name = b["run_name"].replace("/real_time", "")
        factor = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        times[name].append(b["real_time"] * factor)
        every[name].append(b)
    return {k: statistics.median(v) for k, v in times.items()}, every


def render(measured):
    run = json.load(open(measured / "results.json"))
    ms, every = medians(measured / "results.json")
    largest = json.load(open(measured / "largest.json"))["benchmarks"][0]
    window = {int(m.group(1)): float(m.group(2))
              for m in re.finditer(r"window at\s+(\d+) agents:\s+([\d.]+) ticks/s", (measured / "window-rate.txt").read_text())}
    ratios = []
    for n in (230, 2000, 10000, 40000):
        loaded = [medians(p)[0].get("FastTick/%d" % n) for p in sorted(measured.glob("loaded-*.json"))]
        confined = [medians(p)[0].get("FastTick/%d" % n) for p in sorted(measured.glob("confined-*.json"))]
        if loaded and confined and None not in loaded + confined:
            ratios.append(statistics.median(loaded) / statistics.median(confined))

    def rate(name):
        return statistics.median(b["GBps"] for b in every[name])

    copy1, copy2 = rate("StreamCopy/1"), rate("StreamCopy/2")
    # The cores the run could use (it may be confined to fewer than the machine has).
    cores_file = measured / "cores.txt"
    cores = int(cores_file.read_text()) if cores_file.exists() else run["context"]["num_cpus"]
    out = [BEGIN, ""]
    out.append("Measured by `bash bench/run.sh %d` on %s (%d cores), medians of interleaved runs. Memory bandwidth: "
               "a write runs at %.1f GB/s on one core and %.1f GB/s on all; a copy (bytes read and written) at "
               "%.1f and %.1f GB/s."
               % (len(every["FastTick/230"]), run["context"]["date"][:10], cores,
                  rate("StreamWrite/1"), rate("StreamWrite/2"), copy1, copy2))
    out.append("")
    out.append("| figure | measured | goal |")
    out.append("|---|---|---|")
    rows = [
        ("fast tick, 10,000 agents (pictures drawn)", "%.1f ms" % ms["FastTick/10000"], "≤ 5 ms"),
        ("fast tick, 40,000 agents", "%.1f ms" % ms["FastTick/40000"], "≤ 25 ms"),
        ("the window at 40,000 agents, ticks a second", "%.1f" % window[40000], "≥ 30"),
        ("the window at 10,000 agents, ticks a second", "%.1f" % window[10000], "≥ 150"),
        ("the window at 230 agents, ticks a second", "%.0f" % window[230], "—"),
        ("largest world, a tick after the first (pictures drawn)", "%.1f s" % largest["next_tick_s"], "≤ 2 s"),
        ("`stats` at 40,000 agents (no census)", "%.1f ms" % ms["Stats/40000"], "≤ 3 ms"),
        ("frame at 230 agents", "%.2f× a fill" % (ms["FastFrame/230"] / ms["PlainFill"]), "≤ 1.5×"),
        ("fast tick with one core busy, against the program confined to the free core",
         "%.2f–%.2f×" % (min(ratios), max(ratios)), "≤ 1.05×"),
        ("peak memory of the largest world after its first tick", "%.0f MiB" % largest["first_MiB"], "≤ 4.0 GiB"),
    ]
    small = (measured / "small-world.txt").read_text()
    instructions = int(re.search(r"(\d+) instructions a tick", small).group(1))
    sweep = float(re.search(r"sweep of 5,000 ticks on (\d+) cores: ([\d.]+) s", small).group(2))
    rows += [
        ("default world (230 agents, field off), instructions a headless tick on one worker (callgrind)",
         format(instructions, ","), "≤ 250,000"),
        ("200-run sweep of the default world for 5,000 ticks, on all cores", "%.2f s" % sweep,
         "≤ %.2f s (2.5× faster than %.2f s)" % (SWEEP_BEFORE / 2.5, SWEEP_BEFORE)),
    ]
    web = (measured / "web-speed.txt").read_text()
    page = re.search(r"page ([\d.]+) ms a tick, native ([\d.]+) ms a tick on one worker: ([\d.]+) times", web)
    frame = re.search(r"default world (\d+) ticks a second at (\d+) frames a second: (\d+) ticks a frame", web)
    rows += [
        ("the web page's tick at 10,000 agents (Chromium), against the native runner's on one worker",
         "%s ms against %s ms: %s×" % page.groups(), "≤ 2.5×"),
        ("the default world in the web page, ticks an animation frame",
         "%s (%s ticks a second at %s frames)" % (frame.group(3), frame.group(1), frame.group(2)), "many"),
    ]
    out += ["| %s | %s | %s |" % r for r in rows]
    out.append("")
    out.append("The fast tick with cores held by another process against the same program confined to the free "
               "cores (`bash bench/busy-cores.sh`: medians of three interleaved pairs of runs, in ms; goal: at most "
               "1.10×).")
    out.append("")
    out.append("| cores | busy | 10,000: loaded | confined | × | 40,000: loaded | confined | × |")
    out.append("|---|---|---|---|---|---|---|---|")
    for line in (measured / "busy-cores.txt").read_text().splitlines()[1:]:
        cells = line.split()
        if len(cells) == 8:
            out.append("| " + " | ".join(cells) + " |")
    out.append("")
    out.append("Each stage against its limit: ms a tick (median), the least MB it must move, that at the bandwidth, "
               "and the time as a multiple of it.")
    out.append("")
    populations = (10000, 40000)
    head = "| stage |" + "".join(" %s: ms | least MB | limit ms | × |" % format(n, ",") for n in populations)
    out.append(head)
    out.append("|---|" + "---|---|---|---|" * len(populations))
    stage_rows = defaultdict(list)
    for n in populations:
        c = every["TickStages/%d" % n]
        for key in c[0]:
            if not key.startswith("ms_"):
                continue
            stage = key[3:]
            t = statistics.median(b[key] for b in c)
            least = c[0]["bytes_" + stage]
            limit = least / ((copy2 if stage[3:] in SHARED else copy1) * 1e9) * 1e3
            stage_rows[stage[3:]].append(" %.3f | %.2f | %.3f | %.1f |" % (t, least / 1e6, limit, t / limit))
    out += ["| %s |%s" % (stage, "".join(cells)) for stage, cells in stage_rows.items()]
    out.append("")
    out.append("Bond-line pixels drawn in full: %s million at 10,000 agents, %s million at 40,000; the plate has "
               "350,664." % tuple("%.1f" % (every["TickStages/%d" % n][0]["line_pixels"] / 1e6) for n in populations))
    out += ["", END]
    return "\n".join(out)


def main():
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    measured, document = pathlib.Path(args[0]), pathlib.Path(args[1])
    text = document.read_text()
    start, end = text.index(BEGIN), text.index(END) + len(END)
    updated = text[:start] + render(measured) + text[end:]
    if check:
        if updated != text:
            sys.exit("%s no longer holds the figures of %s: run bench/figures.py without --check" % (document, measured))
        print("%s holds the figures of %s" % (document, measured))
    else:
        document.write_text(updated)


if __name__ == "__main__":
    main()
