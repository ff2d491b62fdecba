"""Prints the benchmark table from Google Benchmark's JSON output."""
import json
import statistics
import sys
from collections import defaultdict

peak = {}
for path in sys.argv[2:]:
    if "/memory-" not in path:
        continue
    for b in json.load(open(path))["benchmarks"]:
        peak[int(b["run_name"].split("/")[1])] = b["peak_rss_MiB"]

runs = defaultdict(list)
counters = {}
every = defaultdict(list)
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    name = b["run_name"].replace("/real_time", "")
    factor = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    runs[name].append(b["real_time"] * factor)
    counters[name] = b
    every[name].append(b)


def stats(name):
    t = sorted(runs[name])
    return min(t), statistics.median(t), max(t)


def fmt(s):
    return "%9.3f %9.3f %9.3f" % s


print("Whole tick in ms (min median max over %d runs)" % len(runs["FastTick/230"]))
print("%7s | %-29s | %-29s | %8s | %10s | %9s | %9s" % ("agents", "reference tick", "fast tick", "ratio",
                                                          "entries", "peak MiB", "KiB/agent"))
for n in (230, 2000, 10000, 40000):
    ref, fast = "ReferenceTick/%d" % n, "FastTick/%d" % n
    if ref not in runs or fast not in runs:
        continue
    r, f = stats(ref), stats(fast)
    c = counters[fast]
    per = (peak[n] - peak[230]) * 1024 / (n - 230) if n in peak and 230 in peak and n > 230 else float("nan")
    print("%7d | %s | %s | %8.1f | %10d | %9.1f | %9.2f" % (n, fmt(r), fmt(f), r[1] / f[1], c["neighbour_entries"],
                                                          peak.get(n, float("nan")), per))
if "PlainFill" in runs:
    fill = stats("PlainFill")
    print()
    print("Frame at 230 agents in us (min median max); plain fill of the 769 x 456 bitmap: %s" % fmt(tuple(x * 1e3 for x in fill)))
    for name in ("FastFrame/230", "PlainFrame/230", "ScreenCopy"):
        s = stats(name)
        print("%-15s %s   = %.2f x the fill" % (name, fmt(tuple(x * 1e3 for x in s)), s[1] / fill[1]))

if "StreamCopy/1" in runs:
    def rate(name):
        return statistics.median(c["GBps"] for c in every[name]) if name in every else float("nan")
    write1, write2, copy1, copy2 = (rate(x) for x in ("StreamWrite/1", "StreamWrite/2", "StreamCopy/1",
                                                       "StreamCopy/2"))
    print()
    print("Memory bandwidth, GB/s (median; a copy counts the bytes read and written): write %.1f on one core, "
          "%.1f on all; copy %.1f on one core, %.1f on all" % (write1, write2, copy1, copy2))
    # Stages the workers share run at the bandwidth of all cores, the others at one core's.
    shared = {"geometric", "bond lines", "discs"}
    for n in (230, 10000, 40000):
        name = "TickStages/%d" % n
        if name not in every:
            continue
        c = every[name]
        stages = [k[3:] for k in c[0] if k.startswith("ms_")]
        print("Tick stages at %d agents (%.2f M neighbour entries, %.1f M bond-line pixels): ms a tick (median), least "
              "bytes, their time at the bandwidth, x the limit" % (n, c[0]["neighbour_entries"] / 1e6,
                                                                    c[0]["line_pixels"] / 1e6))
        total = 0.0
        for stage in stages:
            ms = statistics.median(b["ms_" + stage] for b in c)
            total += ms
            least = c[0]["bytes_" + stage]
            limit = least / ((copy2 if stage[3:] in shared else copy1) * 1e9) * 1e3
            print("  %-12s %9.3f ms %10.2f MB %9.4f ms %9.1f x" % (stage[3:], ms, least / 1e6, limit, ms / limit))
        print("  %-12s %9.3f ms" % ("all", total))

if "Stats/230" in runs:
    print()
    print("Observing and keeping a world, ms (min median max); stats against the fast tick; snapshot size")
    print("%7s | %-29s | %6s | %-29s | %-29s | %8s" % ("agents", "stats", "/tick", "save snapshot", "load snapshot", "MiB"))
    for n in (230, 10000, 40000):
        names = ("Stats/%d" % n, "SaveSnapshot/%d" % n, "LoadSnapshot/%d" % n, "FastTick/%d" % n)
        if any(name not in runs for name in names):
            continue
        s, save, load, tick = (stats(name) for name in names)
        print("%7d | %s | %5.1f%% | %s | %s | %8.2f" % (n, fmt(s), 100 * s[1] / tick[1], fmt(save), fmt(load),
                                                        counters[names[1]]["snapshot_MiB"]))
    if "RecordedTick/10000" in runs:
        def counter(key):
            t = sorted(c[key] for c in every["RecordedTick/10000"])
            return t[0], statistics.median(t), t[-1]
        print("record stats 1 at 10000 agents, ms a tick in alternating blocks: plain %s, recorded %s, cost %s %%"
              % (fmt(counter("plain_ms")), fmt(counter("recorded_ms")), fmt(counter("overhead_pct"))))

for path in sys.argv[2:]:
    if "/largest" not in path:
        continue
    for b in json.load(open(path))["benchmarks"]:
        print()
        print("40,000 reds at attachment distance 200: %.0f million list entries; peak memory %.0f MiB after the "
              "first tick, %.0f MiB after three; first tick %.1f s, each of the next two %.1f s (pictures drawn every "
              "tick)" % (b["list_entries_M"], b["first_MiB"], b["world_MiB"], b["first_tick_s"], b["next_tick_s"]))
        print("  dump %.0f MiB in %.1f s (%.0f MB/s); snapshot %.0f MiB saved in %.1f s, loaded in %.1f s; memory "
              "besides the world %.0f MiB"
              % (b["dump_MiB"], b["dump_s"], b["dump_MiB"] * 1.048576 / b["dump_s"], b["snapshot_MiB"], b["save_s"],
                 b["load_s"], b["extra_MiB"]))

# With one core kept busy by another process: the fast tick as it runs, against the same
# program confined to the free core (files named loaded-*.json and confined-*.json).
loaded, confined = defaultdict(list), defaultdict(list)
for path in sys.argv[2:]:
    kind = "loaded" if "/loaded-" in path else "confined" if "/confined-" in path else None
    if kind is None:
        continue
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") == "iteration":
            (loaded if kind == "loaded" else confined)[b["run_name"].replace("/real_time", "")].append(b["real_time"])
if loaded:
    print()
    print("Fast tick in ms with one core busy (min median max): as it runs, and confined to the free core")
    print("%7s | %-29s | %-29s | %8s" % ("agents", "loaded", "confined", "ratio"))
    for n in (230, 2000, 10000, 40000):
        name = "FastTick/%d" % n
        if name not in loaded or name not in confined:
            continue
        l, c = sorted(loaded[name]), sorted(confined[name])
        ls, cs = (l[0], statistics.median(l), l[-1]), (c[0], statistics.median(c), c[-1])
        print("%7d | %s | %s | %8.3f" % (n, fmt(ls), fmt(cs), ls[1] / cs[1]))
