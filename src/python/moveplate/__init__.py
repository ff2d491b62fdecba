"""MovePlate from Python: the same world as the window and the headless runner.

    import moveplate
    w = moveplate.World()                 # the world as the program starts
    w.run("click Button_Create")          # any headless script line
    w.step(100)
    w.stats()["Clusters"]                 # the observables as a dict
    w.agents()                            # every agent as a NumPy structured array
    w.frame()                             # the plate as a (456, 769, 3) uint8 array
    moveplate.sweep(template, vary={"ScrollBar_DistRot": "10:50:20"}, seeds=3)

Worlds are independent and may run in threads of their own. For processes, use the "spawn"
start method (multiprocessing.get_context("spawn")): the parallel runtime the world uses may
hang in a child forked after the parent used it.
"""

import sys

from . import _cpu

_problem = _cpu.problem()
if _problem:
    raise ImportError(_problem)

from ._moveplate import ScriptError, World, __version__, _plan_runs, _sweep_table  # noqa: E402

World.__module__ = ScriptError.__module__ = __name__

__all__ = ["ScriptError", "World", "sweep", "__version__"]


def _values_text(values):
    if isinstance(values, str):
        return values
    if isinstance(values, range) and values.step > 0 and len(values) > 0:
        return "%d:%d:%d" % (values.start, values[-1], values.step)
    return ",".join(str(int(v)) for v in values)


def _number(text):
    if text == "":
        return None
    try:
        return int(text)
    except ValueError:
        return float(text)


def _measure_run(task):
    """In a worker process: one run of a sweep, its measures at each of its rows."""
    import cloudpickle

    payload, script, state, every, folder = task
    measures = list(cloudpickle.loads(payload).values())
    w = World()
    if state is not None:
        w.seed(state)
    rows = []
    w._run_sampled(script, folder, every, lambda tick: rows.append((tick, [float(fn(w)) for fn in measures])))
    end = (w.ticks, [float(fn(w)) for fn in measures])
    # A run that ends on a sampled tick has its end row there, as the table has.
    if rows and rows[-1][0] == end[0]:
        rows[-1] = end
    else:
        rows.append(end)
    return [values for _, values in rows]


def _measure_worker():
    """A worker process's main: pickled tasks on standard input, their rows' measures out."""
    import pickle

    tasks = pickle.load(sys.stdin.buffer)
    pickle.dump([_measure_run(task) for task in tasks], sys.stdout.buffer)


def _measured(template, varies, seeds, jobs, every, folder, measures):
    """Every run's measures, row by row, from worker processes (a run's world in each). The
    workers are fresh interpreters that import this module alone, never the caller's script."""
    import os
    import pickle
    import subprocess

    import cloudpickle

    payload = cloudpickle.dumps(dict(measures))
    tasks = [(payload, script, state, every, folder) for _, script, state in _plan_runs(template, varies, seeds, every, folder)]
    jobs = max(1, min(jobs, len(tasks)))
    env = dict(os.environ)
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    env["PYTHONPATH"] = here + os.pathsep + env["PYTHONPATH"] if env.get("PYTHONPATH") else here
    workers = []
    for k in range(jobs):
        share = tasks[k::jobs]
        proc = subprocess.Popen([sys.executable, "-c", "import moveplate; moveplate._measure_worker()"],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        workers.append((proc, pickle.dumps(share)))
    results = [None] * len(tasks)
    for k, (proc, share) in enumerate(workers):
        out, _ = proc.communicate(share)
        if proc.returncode != 0:
            raise RuntimeError("a worker computing the measures failed (its message is above)")
        for j, rows in enumerate(pickle.loads(out)):
            results[k + j * jobs] = rows
    return results


def sweep(template, vary, seeds=0, jobs=None, every=0, folder="", measures=None):
    """Runs a sweep as moveplate-sweep does and returns its table.

    template: the headless script, in which {NAME} stands for a value of a varied setting,
    {Seed} for the run's seed and {Run} for its place in the table. vary: a dict from each
    varied setting to its values, as "FROM:TO[:STEP]", "a,b,c", a range or a list of ints
    (the first setting outermost). seeds: N runs each combination with seeds 0 .. N-1 (0: one
    run, without a seed). jobs: runs at a time (every core by default), on threads. every: also a
    row every so many ticks. folder: where a relative load path in the template is taken from.
    measures: a dict from a column's name to a function of the world, fn(world) -> number,
    evaluated at each row of each run (at its end and every `every` ticks) in worker processes
    ("spawn"; lambdas and functions of a notebook travel there by cloudpickle); their values
    are the last columns, in the dict's order.

    Returns a pandas DataFrame when pandas can be imported, else a list of dicts: the same
    rows and columns as the program's table (UntilMet: 1, 0, or None without an until;
    HeldFrom: the tick the last until's hold began on, in a run's final row; Errors: the error
    boxes the run showed up to the row). A run that shows an error box is complete and keeps
    its rows; each box's message is issued as a RuntimeWarning naming the run, and so is a
    varied setting whose every value gave the same rows, all else equal.
    Raises ScriptError when the plan or a run's script cannot run.
    """
    import os
    import warnings

    if jobs is None:
        jobs = os.cpu_count() or 1
    varies = [(name, _values_text(values)) for name, values in vary.items()]
    table, error_boxes = _sweep_table(template, varies, int(seeds), int(jobs), int(every), str(folder))
    for message in error_boxes:
        warnings.warn(message, RuntimeWarning, stacklevel=2)
    if measures:
        names = list(measures)
        clash = [n for n in names if n in table.splitlines()[0].split(",")]
        if clash:
            raise ValueError("a measure is named like a column of the table: %s" % ", ".join(clash))
        values = [v for run in _measured(template, varies, int(seeds), int(jobs), int(every), str(folder), measures)
                  for v in run]
        lines = table.splitlines()
        if len(values) != len(lines) - 1:
            raise RuntimeError("the measures gave %d rows where the table has %d" % (len(values), len(lines) - 1))
        table = "\n".join([lines[0] + "," + ",".join(names)] +
                          [line + "," + ",".join(repr(v) for v in row) for line, row in zip(lines[1:], values)]) + "\n"
    try:
        import pandas
    except ImportError:
        pandas = None
    if pandas is not None:
        import io

        return pandas.read_csv(io.StringIO(table))
    lines = table.splitlines()
    header = lines[0].split(",")
    return [dict(zip(header, (_number(v) for v in line.split(",")))) for line in lines[1:]]
