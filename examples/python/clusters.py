"""How does the blue attachment distance change the number and size of clusters?

The guide's worked question, answered in Python: the sweep of examples/blue-distance.script
(each world run until no agent has moved for 50 ticks, or 5,000 ticks), summarised with pandas
and plotted with matplotlib; then one world at distance 80 looked at agent by agent.

Usage: python3 examples/python/clusters.py [PLOT.png [TABLE.csv]]
"""

import pathlib
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import moveplate  # noqa: E402

here = pathlib.Path(__file__).resolve().parent
plot_path = sys.argv[1] if len(sys.argv) > 1 else "clusters.png"

# 1. The sweep: 12 distances, 4 seeds each, 48 runs on both cores.
template = (here.parent / "blue-distance.script").read_text()
table = moveplate.sweep(template, vary={"D": range(10, 121, 10)}, seeds=4, jobs=2)
if len(sys.argv) > 2:
    table.to_csv(sys.argv[2], index=False)

summary = table.groupby("D").agg(
    settled=("UntilMet", "sum"),
    clusters=("Clusters", "mean"),
    clusters_min=("Clusters", "min"),
    clusters_max=("Clusters", "max"),
    mean_size=("MeanClusterSize", "mean"),
    largest=("LargestCluster", "mean"),
    singles=("Singles", "mean"),
)
print(summary.round(2).to_string())

# 2. The plot: clusters (mean over the seeds, with their range) and the largest cluster.
fig, left = plt.subplots(figsize=(7, 4))
left.plot(summary.index, summary["clusters"], "o-", color="tab:blue", label="Clusters (mean, range)")
left.fill_between(summary.index, summary["clusters_min"], summary["clusters_max"], color="tab:blue", alpha=0.2)
left.set_xlabel("blue attachment distance")
left.set_ylabel("clusters")
left.set_ylim(bottom=0)
right = left.twinx()
right.plot(summary.index, summary["largest"], "s--", color="tab:red", label="LargestCluster (mean)")
right.set_ylabel("agents in the largest cluster")
right.set_ylim(bottom=0)
fig.legend(loc="upper center", ncol=2, frameon=False)
fig.tight_layout(rect=(0, 0, 1, 0.92))
fig.savefig(plot_path, dpi=100)

# 3. One world at distance 80, 1,000 ticks: its clusters, and the agents of its largest one.
w = moveplate.World()
w.set("ScrollBar_DistBlau", 80)
w.run_script("click Button_Create\nclick ButtonCreateB\nclick ButtonCreateY\nstep 1000\n")
clusters = w.clusters()
agents = w.agents()
print()
print("distance 80 after %d ticks: cluster sizes %s, %d lone agents"
      % (clusters["Ticks"], [c["Size"] for c in clusters["Clusters"]], clusters["Singles"]))
offsets, indices = w.lists("Links")
links = np.diff(offsets)
print("blues and yellows with at least one link: %d of %d; mean speed of the reds %.3f"
      % (np.count_nonzero(links[agents["Kind"] > 0]), np.count_nonzero(agents["Kind"] > 0),
         np.hypot(agents["VX"], agents["VY"])[agents["Kind"] == 0].mean()))
