"""The module in threads from a fresh interpreter, and Ctrl+C during long calls.

Each case runs in a child interpreter of its own: a first use only happens once per process,
and a signal is best sent to a process nobody else shares. The harness bounds each child's time;
a child that hangs fails the test when that bound runs out.
"""
import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

BOUND = 120  # seconds a child may take; far above what it needs


def finish(proc, what):
    """The child's output once it ended; fails the test when it has not ended within the bound."""
    try:
        return proc.communicate(timeout=BOUND)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        pytest.fail(what)


def child(code, **kwargs):
    return subprocess.Popen(
        [sys.executable, "-c", textwrap.dedent(code)], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kwargs
    )


FIRST_ARRAYS = {
    "worlds-in-a-pool": """
        from concurrent.futures import ThreadPoolExecutor
        import moveplate

        def job(k):
            w = moveplate.World()
            w.seed(k)
            w.run("click Button_Create")
            w.step(10)
            return len(w.agents()), w.frame().shape, len(w.lists("Neighbors")[0])

        with ThreadPoolExecutor(4) as pool:
            print(sorted(set(pool.map(job, range(8)))))
    """,
    "frames-of-one-world": """
        import threading
        import moveplate

        w = moveplate.World()
        w.run("click Button_Create")
        shapes = []
        threads = [threading.Thread(target=lambda: shapes.append(w.frame().shape)) for _ in range(3)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        print(sorted(set(shapes)))
    """,
}


@pytest.mark.parametrize("name", FIRST_ARRAYS)
def test_threads_make_their_first_arrays_at_once(name):
    proc = child(FIRST_ARRAYS[name])
    out, err = finish(proc, "the threads hung on their first arrays")
    assert proc.returncode == 0, err
    assert "(456, 769, 3)" in out


# Each call runs far longer than the test waits; Ctrl+C must end it at a tick boundary with the
# world whole, and the world then goes on ticking as one that was never interrupted.
LONG_CALLS = {
    "step": "w.step(10**9)",
    "until": "w.until('Agents', '==', 0, max_ticks=10**9)",
    "run": "w.run('step 1000000000')",
    "run_script": "w.run_script('step 5\\nstep 1000000000\\n')",
    "run_file": "open('long.script', 'w').write('step 1000000000\\n'); w.run_file('long.script')",
    "sweep": "moveplate.sweep('click Button_Create\\nedit Edi_NrRed {N}\\nstep 1000000000\\n', {'N': '1:4'}, jobs=2)",
}


@pytest.mark.parametrize("call", LONG_CALLS)
def test_ctrl_c_ends_a_long_call_and_the_world_goes_on(call, tmp_path):
    proc = child(
        """
        import moveplate

        w = moveplate.World()
        w.run("click Button_Create")
        print("ready", flush=True)
        try:
            %s
        except KeyboardInterrupt:
            print("interrupted", flush=True)
        before = w.ticks
        w.save("mid.snap")
        w.step(3)
        again = moveplate.World.load("mid.snap")
        again.step(3)
        assert w.ticks == before + 3 and w.dump(cells=True) == again.dump(cells=True)
        print("went on", before, flush=True)
        """
        % LONG_CALLS[call],
        cwd=tmp_path,
    )
    assert proc.stdout.readline().strip() == "ready"
    time.sleep(0.5)  # the call gets under way
    proc.send_signal(signal.SIGINT)
    out, err = finish(proc, "Ctrl+C did not end the call")
    assert proc.returncode == 0, err
    lines = out.splitlines()
    assert lines[0] == "interrupted" and lines[1].startswith("went on"), out
