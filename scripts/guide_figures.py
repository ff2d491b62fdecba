"""Writes the guide's figures (tables from the runs of scripts/guide-pictures.sh) into
docs/guide.md, each between its markers <!-- figure:NAME --> and <!-- /figure -->."""
import csv
import json
import math
import os
import re
import statistics
import sys

work, guide = sys.argv[1], sys.argv[2]


def rows(name):
    return list(csv.DictReader(open(os.path.join(work, name))))


def table(header, body):
    lines = ["| " + " | ".join(header) + " |", "|" + "|".join("---:" for _ in header) + "|"]
    lines += ["| " + " | ".join(str(c) for c in r) + " |" for r in body]
    return "\n".join(lines)


def speed(v):
    return "%.3f" % float(v)


columns = ["Ticks", "Bonds", "Clusters", "LargestCluster", "Singles", "Moving", "MeanSpeed"]
figures = {}
figures["settle"] = table(columns, [[r[c] if c != "MeanSpeed" else speed(r[c]) for c in columns]
                                    for r in rows("settle.csv")])
figures["stir"] = table(columns, [[r[c] if c != "MeanSpeed" else speed(r[c]) for c in columns]
                                  for r in rows("stir.csv")])

lone = []
for line in open(os.path.join(work, "lone-red.jsonl")):
    d = json.loads(line)
    a = d["Agents"][-1]
    lone.append([d["Ticks"], a["X"], a["Y"], "%.1f" % math.sqrt(a["VX"] * a["VX"] + a["VY"] * a["VY"]),
                 len(a["Neighbors"]) - 2])
figures["lone-red"] = table(["Ticks", "X", "Y", "speed (px/tick)", "agents within reach"], lone)

both, sizes = [], []
for d in (30, 80):
    lines = open(os.path.join(work, "blue-%d.json" % d)).read().strip().splitlines()
    s, c = json.loads(lines[-2]), json.loads(lines[-1])
    both.append([d, s["Bonds"], s["Clusters"], s["LargestCluster"], "%.1f" % s["MeanClusterSize"], s["Singles"],
                 s["Moving"]])
    sizes.append([d, ", ".join("%d (%d/%d/%d)" % (k["Size"], k["Reds"], k["Blues"], k["Yellows"])
                               for k in c["Clusters"]), c["Singles"]])
figures["blue-two"] = table(["blue attachment distance", "Bonds", "Clusters", "LargestCluster", "MeanClusterSize",
                             "Singles", "Moving"], both)
figures["blue-clusters"] = table(["blue attachment distance", "clusters: size (reds/blues/yellows)", "lone agents"],
                                 sizes)
course = []
r30, r80 = rows("blue-30.csv"), rows("blue-80.csv")
for a, b in zip(r30, r80):
    if int(a["Ticks"]) % 200 == 0 or a["Ticks"] == "50":
        course.append([a["Ticks"], a["Clusters"], a["LargestCluster"], b["Clusters"], b["LargestCluster"]])
figures["blue-course"] = table(["Ticks", "Clusters at 30", "LargestCluster at 30", "Clusters at 80",
                                "LargestCluster at 80"], course)

by = {}
for r in rows("blue.csv"):
    by.setdefault(int(r["D"]), []).append(r)
sweep = []
for d, rs in sorted(by.items()):
    m = lambda k: statistics.mean(float(r[k]) for r in rs)
    lo = lambda k: min(int(r[k]) for r in rs)
    hi = lambda k: max(int(r[k]) for r in rs)
    settled = sum(r["UntilMet"] == "1" for r in rs)
    sweep.append([d, "%d of %d" % (settled, len(rs)), "%.2f" % m("Clusters"), "%d–%d" % (lo("Clusters"), hi("Clusters")),
                  "%.1f" % m("MeanClusterSize"), "%.1f" % m("LargestCluster"),
                  "%d–%d" % (lo("LargestCluster"), hi("LargestCluster")), "%.2f" % m("Singles"), "%.0f" % m("Moving")])
figures["sweep"] = table(["D", "settled", "Clusters (mean)", "Clusters (range)", "MeanClusterSize (mean)",
                          "LargestCluster (mean)", "LargestCluster (range)", "Singles (mean)", "Moving (mean)"], sweep)
# The worked question's answer, in words, from the same table.
near = [r for d, rs in by.items() if d <= 40 for r in rs]
far = [r for d, rs in by.items() if d >= 50 for r in rs]
done = [r for r in near if r["UntilMet"] == "1"]
still = sorted({int(r["Moving"]) for r in near if r["UntilMet"] != "1"})
span = lambda rs, k, f=int: "%s to %s" % (min(f(r[k]) for r in rs), max(f(r[k]) for r in rs))
means = lambda rs, k: [statistics.mean(float(r[k]) for r in by[d]) for d in sorted(by) if by[d][0] in rs]
figures["sweep-answer"] = (
    "**The answer.** Up to a distance of 40 the world settles in %d of %d runs, by tick %s (`HeldFrom`, the first "
    "of the 50 still ticks; in the other %d, %s at tick 5,000), into %s clusters of %.0f to %.0f "
    "agents on average, the largest holding %s of the 230 agents, with %s lone agents. From 50 on %s within 5,000 "
    "ticks: %.0f to %.0f agents keep moving on average, clusters form and break, and at the end there are %s "
    "clusters of %.0f to %.0f agents on average, the largest with %s agents, and %.0f to %.0f lone agents on "
    "average." % (
        len(done), len(near), "{:,}".format(max(int(r["HeldFrom"]) for r in done)), len(near) - len(done),
        "a single agent still moves" if still == [1] else " or ".join(str(m) for m in still) + " agents still move",
        span(near, "Clusters"), min(means(near, "MeanClusterSize")),
        max(means(near, "MeanClusterSize")), span(near, "LargestCluster"), span(near, "Singles"),
        "no run settles" if not any(r["UntilMet"] == "1" for r in far) else "some runs settle",
        min(means(far, "Moving")), max(means(far, "Moving")), span(far, "Clusters"),
        min(means(far, "MeanClusterSize")), max(means(far, "MeanClusterSize")), span(far, "LargestCluster"),
        min(means(far, "Singles")), max(means(far, "Singles"))))
figures["sweep-head"] = "    " + "\n    ".join(open(os.path.join(work, "blue.csv")).read().splitlines()[:4]) + "\n    …"

# The rules, each on a small world of its own (examples/guide/rules.script).
dumps = [json.loads(line) for line in open(os.path.join(work, "rules.jsonl"))]
near, clicked, wrapped, grid, fresh, batch, seeded, mouse, field = dumps


def half_even(v):
    return int(round(v))


rules = [["two reds at (100, 100) and (102, 102)", "`NearestDist` of each after a tick: %s (√8 = 2.83, rounded)"
          % ", ".join("%g" % a["NearestDist"] for a in near["Agents"])]]
for a, b in zip(clicked["Agents"], wrapped["Agents"]):
    # Where the bound put it: its place after the tick less the step it then took.
    x, y = b["X"] - half_even(b["VX"]), b["Y"] - half_even(b["VY"])
    where = "stays" if (x, y) == (a["X"], a["Y"]) else "wraps to (%d, %d)" % (x, y)
    rules.append(["a red clicked at (%d, %d), then a tick" % (a["X"], a["Y"]), where])
on, off = grid["Agents"]
rules.append(["reds at (100, 455) and (100, 460), then a tick",
              "the first (on the grid) names the second in `Pairs` %s; the second (off the grid) was not scanned: "
              "`Pairs` %s, `NearestDist` %g as created" % (on["Pairs"], off["Pairs"], off["NearestDist"])])
rules.append(["the generator at a fresh start", "`RandSeed` %d" % fresh["RandSeed"]])
rules.append(["a batch of reds at a fresh start, and after `seed 0`",
              "the same world" if batch["Agents"] == seeded["Agents"] else "different worlds"])
m = mouse["Agents"][0]
rules.append(["a red at (300, 200), the pointer at (337, 200), mouse radius 100 (Repel), then a tick",
              "`VX` %g (a tenth of −37, rounded), `Radius` %d" % (m["VX"], m["Radius"])])
cells_of = field["Cells"]
marks = []
for a in field["Agents"]:
    col, row = half_even((a["X"] - 5) / 10), half_even((a["Y"] - 5) / 10)
    marks.append("%s %d" % ("blue" if a["Kind"] == 1 else "yellow", cells_of[row][col]))
rules.append(["after `seed 3`, one blue and one yellow, \"Zellen markieren\" on, a tick",
              "the cell grid: %d rows of %d cells of 10 pixels over the 769 × 456 plate; the value of each "
              "agent's cell: %s" % (len(cells_of), len(cells_of[0]), ", ".join(marks))])
figures["rules"] = table(["what the script does", "what the world then holds"], rules)

world = json.loads(open(os.path.join(work, "nearest.json")).read())
agents = world["Agents"]
same_other = 0
for i, a in enumerate(agents):
    ds = [half_even(math.hypot(a["X"] - b["X"], a["Y"] - b["Y"])) for j, b in enumerate(agents)
          if j != i and b["Kind"] == a["Kind"]]
    same_other += a["NearestSameDist"] != min(ds)
figures["nearest"] = table(["agents", "whose `NearestSameDist` is not the distance to their nearest agent of the "
                            "same kind"], [[len(agents), same_other]])

slider = [json.loads(line) for line in open(os.path.join(work, "attach-slider.jsonl"))]
before, moved, small1, small200, large1, large200 = slider
states = sum(a["BondState"] == 0 for a in moved["Agents"])
speeds = sorted({(a["VX"], a["VY"]) for a in moved["Agents"]})
srow = lambda what, s: [what, s["Ticks"], s["Bonds"], s["Clusters"], s["LargestCluster"], s["Singles"], s["Moving"]]
figures["attach-slider"] = table(
    ["", "Ticks", "Bonds", "Clusters", "LargestCluster", "Singles", "Moving"],
    [srow("settled, blue distance 30", before), srow("moved to 35: a tick later", small1),
     srow("200 ticks later", small200), srow("moved to 120: a tick later", large1),
     srow("200 ticks later", large200)])
figures["attach-slider-now"] = ("Right after the move to 35, before any tick: %d of %d agents have `BondState` 0, "
                                "every velocity component is one of %s, and the lists hold %d entries as before."
                                % (states, len(moved["Agents"]),
                                   ", ".join("%g" % v for v in sorted({c for p in speeds for c in p})),
                                   sum(len(a["Pairs"]) + len(a["Links"]) for a in moved["Agents"])))

cells = [json.loads(line) for line in open(os.path.join(work, "cells.jsonl"))]
figures["cells"] = table(["", "Ticks", "BlueCells", "YellowCells"],
                         [["\"Zellen markieren\" on", cells[0]["Ticks"], cells[0]["BlueCells"], cells[0]["YellowCells"]],
                          ["then off, a tick later", cells[1]["Ticks"], cells[1]["BlueCells"],
                           cells[1]["YellowCells"]]])

figures["settings"] = "    " + "\n    ".join(
    line.strip() for line in open(os.path.join(work, "help.txt")).read().split("Settings (slider, check, edit):\n")[1]
    .splitlines())

figures["slurm-script"] = "    " + "\n    ".join(open(os.path.join(work, "slurm-script.txt")).read().splitlines())
equal = open(os.path.join(work, "shards-equal.txt")).read().strip()
merged = open(os.path.join(work, "sweeps", "blue.csv")).read().splitlines()
figures["slurm-merged"] = ("The four shards merged: %d rows, %s byte for byte as the table the sweep writes on one "
                           "machine:\n\n    " % (len(merged) - 1, "the same" if equal == "same" else "NOT the same") +
                           "\n    ".join(merged[:3]) + "\n    …")
figures["python-clusters"] = "\n".join(("    " + line).rstrip()
                                       for line in open(os.path.join(work, "python-clusters.txt")).read().splitlines())

# The default world over replicates: at each sampled tick, how many form one cluster and how
# many are still, with the ranges over the replicates.
at_tick = {}
for r in rows("replicates.csv"):
    at_tick.setdefault(int(r["Ticks"]), []).append(r)
replicates = []
for tick, rs in sorted(at_tick.items()):
    clusters = [int(r["Clusters"]) for r in rs]
    moving = [int(r["Moving"]) for r in rs]
    replicates.append([tick, len(rs), sum(c == 1 for c in clusters), "%d–%d" % (min(clusters), max(clusters)),
                       sum(m == 0 for m in moving), "%d–%d" % (min(moving), max(moving)),
                       "%d–%d" % (min(int(r["LargestCluster"]) for r in rs), max(int(r["LargestCluster"]) for r in rs))])
figures["replicates"] = table(["Ticks", "replicates", "one cluster", "Clusters (range)", "nothing moves",
                               "Moving (range)", "LargestCluster (range)"], replicates)

# Draws of the generator a run makes, counted by stepping the generator from the state the run
# began with to the one it ended with, and how likely it is that two replicates' streams share
# states: for n starts spread over the 2^32 states, each pair's streams of d draws meet with
# probability (2d - 1) / 2^32.
start = 0x9E3779B9
ends = [json.loads(line)["RandSeed"] for line in open(os.path.join(work, "draws.jsonl"))]
draws, state, count = [], start, 0
for end in ends:
    while state != end:
        state = (state * 134775813 + 1) & 0xFFFFFFFF
        count += 1
    draws.append(count)


def overlap(n, d):
    return "%.2g %%" % (100 * (1 - math.exp(-n * (n - 1) / 2 * (2 * d - 1) / 2**32)))


figures["draws"] = table(["ticks of the default world", "draws", "20 replicates overlap", "200 replicates overlap"],
                         [[ticks, "{:,}".format(d), overlap(20, d), overlap(200, d)]
                          for ticks, d in zip((1000, 5000), draws)])

text = open(guide).read()
for name, body in figures.items():
    pattern = re.compile(r"(<!-- figure:%s -->\n)(?:.*?\n)??(<!-- /figure -->)" % re.escape(name), re.S)
    if not pattern.search(text):
        sys.exit("docs/guide.md has no markers for the figure %s" % name)
    text = pattern.sub(lambda m: m.group(1) + body + "\n" + m.group(2), text, count=1)
open(guide, "w").write(text)
