"""Many runs: the sweep against the sweep program, worlds in spawned processes."""

import io
import multiprocessing
import subprocess
import sys

import pytest

import moveplate

TEMPLATE = "click Button_Create\nclick ButtonCreateB\nslider ScrollBar_DistBlau {D}\nuntil Singles < 40 max {T}\n"


@pytest.mark.parametrize("every", [0, 7])
def test_sweep_gives_the_programs_table(every, sweep_program, tmp_path):
    pandas = pytest.importorskip("pandas")
    template = tmp_path / "t.script"
    template.write_text(TEMPLATE)
    command = [sweep_program, str(template), "--vary", "D=20:60:20", "--vary", "T=5,30", "--seeds", "2"]
    if every:
        command += ["--every", str(every)]
    expected = pandas.read_csv(io.StringIO(subprocess.run(command, capture_output=True, text=True, check=True).stdout))
    table = moveplate.sweep(TEMPLATE, vary={"D": range(20, 61, 20), "T": [5, 30]}, seeds=2, jobs=2, every=every)
    pandas.testing.assert_frame_equal(table, expected)


def test_sweep_without_pandas_gives_dicts(monkeypatch):
    monkeypatch.setitem(sys.modules, "pandas", None)
    rows = moveplate.sweep("click Button_Create\nstep {N}\n", vary={"N": "2,4"})
    assert [(r["N"], r["Ticks"], r["UntilMet"], r["Seed"]) for r in rows] == [(2, 2, None, None), (4, 4, None, None)]
    assert rows[0]["Agents"] == 50 and isinstance(rows[0]["MeanSpeed"], float)


@pytest.mark.parametrize(
    "template,vary,message",
    [
        ("step {N}\n", {"M": "1,2"}, r"never uses \{M\}"),
        ("step {N}\nbogus\n", {"N": "1"}, "run N=1: line 2: unknown command"),
        ("step {N}\n", {"N": "5:1"}, "FROM is greater than TO"),
        ("step {N}\n", {"N": []}, "expected integers"),
    ],
)
def test_sweep_refuses(template, vary, message):
    with pytest.raises(moveplate.ScriptError, match=message):
        moveplate.sweep(template, vary=vary)


def stats_after(ticks):
    w = moveplate.World()
    w.run("click Button_Create")
    w.step(ticks)
    return w.stats()


def test_worlds_in_spawned_processes():
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        assert pool.map(stats_after, [3, 9]) == [stats_after(3), stats_after(9)]


def test_sweep_tells_error_boxes_as_warnings_and_counts_them():
    template = "edit Edi_NrRed {R}\nclick Button_Create\nclick Button_Delete\nidle 2\n"
    with pytest.warns(RuntimeWarning, match=r"run 1 \(R=50\) showed the error box: Zu viele"):
        table = moveplate.sweep(template, vary={"R": [50, 150]})
    assert list(table["Errors"]) == [1, 0] and len(table) == 2


def test_measures_of_your_own_are_the_last_columns_row_by_row():
    template = "edit Edi_NrRed {R}\nclick Button_Create\nclick ButtonCreateB\nidle 25\n"

    def bonds(w):
        return w.stats()["Bonds"]

    table = moveplate.sweep(template, vary={"R": [20, 40]}, seeds=2, every=10, jobs=2,
                            measures={"MyBonds": bonds, "BlueCount": lambda w: int((w.agents()["Kind"] == 1).sum())})
    assert list(table.columns[-2:]) == ["MyBonds", "BlueCount"]
    assert list(table["MyBonds"]) == list(table["Bonds"]) and list(table["BlueCount"]) == list(table["Blues"])
    plain = moveplate.sweep(template, vary={"R": [20, 40]}, seeds=2, every=10, jobs=2)
    assert table.iloc[:, :-2].equals(plain)
    with pytest.raises(ValueError, match="named like a column"):
        moveplate.sweep(template, vary={"R": [20]}, measures={"Bonds": bonds})


def test_a_measure_that_raises_stops_its_script_at_that_tick():
    w = moveplate.World()
    seen = []

    def sample(tick):
        seen.append((tick, w.stats()["Ticks"]))  # looks at the world while its script runs
        if tick >= 30:
            raise ValueError("enough")

    with pytest.raises(ValueError, match="enough"):
        w._run_sampled("click Button_Create\nstep 100000\n", "", 10, sample)
    assert seen == [(10, 10), (20, 20), (30, 30)] and w.ticks <= 31
    w.step(2)  # the world goes on
