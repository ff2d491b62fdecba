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

both = []
for d in (30, 80):
    s = json.loads(open(os.path.join(work, "blue-%d.json" % d)).read().strip().splitlines()[-1])
    both.append([d, s["Bonds"], s["Clusters"], s["LargestCluster"], s["Singles"], s["Moving"]])
figures["blue-two"] = table(["blue attachment distance", "Bonds", "Clusters", "LargestCluster", "Singles",
                             "Moving"], both)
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
    sweep.append([d, "%.2f" % m("Clusters"), "%d–%d" % (lo("Clusters"), hi("Clusters")), "%.1f" % m("LargestCluster"),
                  "%d–%d" % (lo("LargestCluster"), hi("LargestCluster")), "%.2f" % m("Singles")])
figures["sweep"] = table(["D", "Clusters (mean)", "Clusters (range)", "LargestCluster (mean)",
                          "LargestCluster (range)", "Singles (mean)"], sweep)
figures["sweep-head"] = "    " + "\n    ".join(open(os.path.join(work, "blue.csv")).read().splitlines()[:4]) + "\n    …"

text = open(guide).read()
for name, body in figures.items():
    pattern = re.compile(r"(<!-- figure:%s -->\n)(?:.*?\n)??(<!-- /figure -->)" % re.escape(name), re.S)
    if not pattern.search(text):
        sys.exit("docs/guide.md has no markers for the figure %s" % name)
    text = pattern.sub(lambda m: m.group(1) + body + "\n" + m.group(2), text, count=1)
open(guide, "w").write(text)
