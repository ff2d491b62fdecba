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

from . import _cpu

_problem = _cpu.problem()
if _problem:
    raise ImportError(_problem)

from ._moveplate import ScriptError, World, __version__, _sweep_table  # noqa: E402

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


def sweep(template, vary, seeds=0, jobs=1, every=0, folder=""):
    """Runs a sweep as moveplate-sweep does and returns its table.

    template: the headless script, in which {NAME} stands for a value of a varied setting,
    {Seed} for the run's seed and {Run} for its place in the table. vary: a dict from each
    varied setting to its values, as "FROM:TO[:STEP]", "a,b,c", a range or a list of ints
    (the first setting outermost). seeds: N runs each combination with seeds 0 .. N-1 (0: one
    run, without a seed). jobs: runs at a time, on threads. every: also a row every so many
    ticks. folder: where a relative load path in the template is taken from.

    Returns a pandas DataFrame when pandas can be imported, else a list of dicts: the same
    rows and columns as the program's table (UntilMet: 1, 0, or None without an until;
    HeldFrom: the tick the last until's hold began on, in a run's final row; Errors: the error
    boxes the run showed up to the row). A run that shows an error box is complete and keeps
    its rows; each box's message is issued as a RuntimeWarning naming the run, and so is a
    varied setting whose every value gave the same rows, all else equal.
    Raises ScriptError when the plan or a run's script cannot run.
    """
    import warnings

    varies = [(name, _values_text(values)) for name, values in vary.items()]
    table, error_boxes = _sweep_table(template, varies, int(seeds), int(jobs), int(every), str(folder))
    for message in error_boxes:
        warnings.warn(message, RuntimeWarning, stacklevel=2)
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
