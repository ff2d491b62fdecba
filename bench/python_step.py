"""What the Python module costs over the headless runner: a tick by w.step(1) against the
runner's own loop ("step N" in one call) on a twin world, blocks interleaved, at 10,000 agents;
and w.agents() and w.frame() at 40,000 agents.
Usage: PYTHONPATH=build/release/python /usr/bin/python3 bench/python_step.py [BLOCKS]"""

import statistics
import sys
import time

import moveplate

BLOCK = 40


def world(reds, blues, yellows):
    w = moveplate.World()
    w.run_script(
        "edit Edi_NrRed %d\nedit Edi_NrBlau %d\nedit Edi_NrGelb %d\n"
        "click Button_Create\nclick ButtonCreateB\nclick ButtonCreateY\nstep 20\n" % (reds, blues, yellows)
    )
    return w


def timed(call, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return times


def main():
    blocks = int(sys.argv[1]) if len(sys.argv) > 1 else 9
    runner, module = world(2173, 3913, 3914), world(2173, 3913, 3914)
    inside, stepped = [], []
    for _ in range(blocks):
        inside += timed(lambda: runner.run("step %d" % BLOCK), 1)
        stepped += timed(lambda: [module.step(1) for _ in range(BLOCK)], 1)
    assert runner.dump() == module.dump()
    a, b = statistics.median(inside) / BLOCK * 1e3, statistics.median(stepped) / BLOCK * 1e3
    print("10,000 agents: the runner's tick %.3f ms, w.step(1) %.3f ms: %+.2f %%" % (a, b, (b / a - 1) * 100))
    big = world(8696, 15652, 15652)
    for name in ("agents", "frame"):
        times = timed(getattr(big, name), 21)
        print("40,000 agents: w.%s() %.2f ms (median of 21)" % (name, statistics.median(times) * 1e3))


main()
