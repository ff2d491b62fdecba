"""The module against the headless runner: the same world gives the same lines, dumps,
observables and pixels; snapshots pass between the two; errors raise what they should."""

import copy
import gc
import json
import multiprocessing
import pickle
import threading

import numpy as np
import pytest

import moveplate

PIL = pytest.importorskip("PIL.Image")

# Scripts that reach much of the world: every batch, the field, rings, bond lines off, the
# mouse pushing and pulling, removals leaving stale indices, a seed, the error box.
SCRIPTS = {
    "default": "click Button_Create\nclick ButtonCreateB\nclick ButtonCreateY\ncheck CheckB_Zellen on\nidle 40\n",
    "rings-and-mouse": (
        "seed 7\nclick Button_Create\nclick ButtonCreateB\ncheck CB_showRed on\ncheck CB_showBlau on\n"
        "check CB_Verbind off\nslider ScrollBar1 80\nmove 300 200\nidle 15\nplateclick\nmove -5 9999\nstep 10\n"
    ),
    "removals": (
        "edit Edi_NrRed 300\nclick Button_Create\nclick ButtonCreateY\nidle 20\nclick Button_Delete\nstep 5\n"
        "edit Edi_NrBlau x\nclick ButtonCreateB\nslider ScrollBar_DistRot 120\nidle 5\n"
    ),
}


def png_pixels(path):
    return np.asarray(PIL.open(path).convert("RGB"))


@pytest.mark.parametrize("name", sorted(SCRIPTS))
def test_same_world_as_the_headless_runner(name, headless, tmp_path):
    script = SCRIPTS[name]
    w = moveplate.World()
    printed = w.run_script(script)
    expected = headless(script + "stats\ndump cells\nframe plate.png\n", tmp_path)
    assert printed == expected[: len(printed)]
    stats, dump = expected[len(printed) :][:2]
    assert w.stats() == json.loads(stats)
    assert w.dump(cells=True) == json.loads(dump)
    assert np.array_equal(w.frame(), png_pixels(tmp_path / "plate.png"))


def test_measurements_agree_with_the_dump():
    w = moveplate.World()
    w.run_script(SCRIPTS["removals"])
    dump = w.dump()["Agents"]
    agents = w.agents()
    assert len(agents) == len(dump)
    lists = ("Pairs", "Links", "Neighbors")
    assert list(agents.dtype.names) == [k for k in dump[0] if k not in lists]
    for field in agents.dtype.names:
        assert agents[field].tolist() == [a[field] for a in dump], field
    for name in lists:
        offsets, indices = w.lists(name)
        assert offsets.dtype == np.int64 and indices.dtype == np.int32
        assert [indices[offsets[k] : offsets[k + 1]].tolist() for k in range(len(dump))] == [a[name] for a in dump]
    frame = w.frame()
    assert frame.shape == (456, 769, 3) and frame.dtype == np.uint8 and frame.flags["C_CONTIGUOUS"]
    clusters = w.clusters()
    assert clusters["Ticks"] == w.ticks
    assert sum(c["Size"] for c in clusters["Clusters"]) + clusters["Singles"] == len(dump)


def test_settings_set_and_until():
    w = moveplate.World()
    settings = w.settings
    assert settings["ScrollBar_DistRot"] == 75 and settings["CB_Verbind"] is True
    assert settings["Edi_NrRed"] == "50"
    w.set("ScrollBar_DistRot", 40)
    w.set("CB_Verbind", False)
    w.set("Edi_NrRed", "12")
    assert {k: w.settings[k] for k in ("ScrollBar_DistRot", "CB_Verbind", "Edi_NrRed")} == {
        "ScrollBar_DistRot": 40,
        "CB_Verbind": False,
        "Edi_NrRed": "12",
    }
    w.run("click Button_Create")
    twin = moveplate.World()
    twin.run_script("slider ScrollBar_DistRot 40\ncheck CB_Verbind off\nedit Edi_NrRed 12\nclick Button_Create\n")
    met, ticks = w.until("Agents", "==", 12.0, max_ticks=5)
    assert (met, ticks) == (True, 1)
    assert twin.run("until Agents == 12 max 5") == ['{"until":true,"Ticks":1,"HeldFrom":1}']
    met, ticks = w.until("MeanSpeed", "<", 0.0, hold=2, max_ticks=3)
    assert (met, ticks) == (False, 4)
    twin.run("step 3")
    assert w.dump() == twin.dump()
    # The runner's condition text, and the hold's first tick.
    met, ticks = w.until("Agents steady and Ticks >= 6", hold=3, max_ticks=10)
    assert (met, ticks) == (True, 8) and w.last_until == {"until": True, "Ticks": 8, "HeldFrom": 6}


def test_snapshots_pass_between_module_and_program(headless, tmp_path):
    w = moveplate.World()
    w.run_script(SCRIPTS["rings-and-mouse"])
    w.save(str(tmp_path / "from-python.snap"))
    program_dump = headless("load from-python.snap\nstep 3\ndump cells\n", tmp_path)[-1]
    w.step(3)
    assert w.dump(cells=True) == json.loads(program_dump)

    headless(SCRIPTS["default"] + "save from-program.snap\nstep 2\ndump cells\n", tmp_path)
    loaded = moveplate.World.load(str(tmp_path / "from-program.snap"))
    loaded.step(2)
    expected = headless(SCRIPTS["default"] + "step 2\ndump cells\n", tmp_path)[-1]
    assert loaded.dump(cells=True) == json.loads(expected)



def test_snapshot_bytes_pickles_and_processes_go_on_as_the_world(tmp_path):
    w = moveplate.World()
    w.run_script(SCRIPTS["rings-and-mouse"])
    w.save(str(tmp_path / "saved.snap"))
    data = w.snapshot()
    assert data == (tmp_path / "saved.snap").read_bytes()
    copies = [
        moveplate.World.from_snapshot(data),
        pickle.loads(pickle.dumps(w)),
        copy.deepcopy(w),
    ]
    with multiprocessing.get_context("spawn").Pool(1) as pool:
        there = pool.apply(stepped_dump, (w, 4))
    w.step(4)
    for other in copies:
        other.step(4)
        assert other.dump(cells=True) == w.dump(cells=True)
        assert np.array_equal(other.frame(), w.frame())
    assert there == w.dump(cells=True)
    for bad in (b"", data[:-5], data + b"!", b"MovePlate snapshot\n" + bytes(12)):
        with pytest.raises(moveplate.ScriptError, match="'bytes'"):
            moveplate.World.from_snapshot(bad)


def stepped_dump(world, ticks):
    world.step(ticks)
    return world.dump(cells=True)

ERRORS = [
    (lambda w: w.run("bogus"), moveplate.ScriptError, "unknown command 'bogus'"),
    (lambda w: w.run("step 1\nstep 1"), ValueError, "one line"),
    (lambda w: w.set("ScrollBar_DistRot", 500), moveplate.ScriptError, "outside the range 5 .. 200"),
    (lambda w: w.set("NoSuchSlider", 5), moveplate.ScriptError, "unknown slider"),
    (lambda w: w.set("ScrollBar_DistRot", 2.5), TypeError, "a slider takes an integer"),
    (lambda w: w.set("ScrollBar1", "5"), TypeError, "ScrollBar1 is a slider: a slider takes an integer"),
    (lambda w: w.set("CheckB_Zellen", 1), TypeError, "a check box takes a bool"),
    (lambda w: w.set("Edi_NrRed", 50), TypeError, "a count box takes a str"),
    (lambda w: w.set("NoSuchBox", 2.5), TypeError, "an int for a slider"),
    (lambda w: w.seed(-1), moveplate.ScriptError, "0 to 4294967295"),
    (lambda w: w.until("Nothing", "==", 1, max_ticks=5), moveplate.ScriptError, "is not an observable"),
    (lambda w: w.until("Agents", "=", 1, max_ticks=5), moveplate.ScriptError, "is not one of"),
    (lambda w: w.until("Agents", "==", 1.5, max_ticks=5), moveplate.ScriptError, "is an integer"),
    (lambda w: w.lists("Bonds"), ValueError, "Neighbors, Pairs or Links, not Bonds"),
    (lambda w: w.run_file("/nonexistent/script"), ValueError, "cannot read the script"),
    (lambda w: moveplate.World.load("/nonexistent.snap"), moveplate.ScriptError, "/nonexistent.snap"),
    (lambda w: w.run_script("step 2\nstats\nslider ScrollBar1 x\nstep 1\n"), moveplate.ScriptError, "line 3: "),
]


@pytest.mark.parametrize("call,error,message", ERRORS)
def test_errors_raise(call, error, message):
    w = moveplate.World()
    with pytest.raises(error, match=message):
        call(w)


def test_a_failed_script_keeps_what_it_printed_and_stops_there():
    w = moveplate.World()
    with pytest.raises(moveplate.ScriptError) as failure:
        w.run_script("step 2\nstats\nbogus\nstep 5\n")
    assert str(failure.value) == "line 3: unknown command 'bogus'"
    assert len(failure.value.output) == 1 and json.loads(failure.value.output[0])["Ticks"] == 2
    assert w.ticks == 2


def test_an_error_box_is_returned_not_raised():
    w = moveplate.World()
    w.set("Edi_NrRed", "abc")
    assert w.run("click Button_Create") == ["error: 'abc' ist kein gültiger Integerwert."]


def test_recordings_go_on_between_lines_and_end_on_close(tmp_path):
    csv = tmp_path / "stats.csv"
    with moveplate.World() as w:
        w.run("click Button_Create")
        w.run("record stats 2 %s" % csv)
        w.step(3)
        w.step(3)
    rows = csv.read_text().splitlines()
    assert rows[0].startswith("Ticks,") and [r.split(",")[0] for r in rows[1:]] == ["2", "4", "6"]


def test_arrays_outlive_their_world():
    w = moveplate.World()
    w.run_script(SCRIPTS["default"])
    agents, frame, (offsets, indices) = w.agents(), w.frame(), w.lists("Neighbors")
    copies = agents.copy(), frame.copy(), offsets.copy(), indices.copy()
    del w
    gc.collect()
    moveplate.World().run_script(SCRIPTS["rings-and-mouse"])  # reuses the freed memory, if any
    for array, copy in zip((agents, frame, offsets, indices), copies):
        assert np.array_equal(array, copy)


def build(seed):
    w = moveplate.World()
    w.run_script("seed %d\nedit Edi_NrRed 1500\nclick Button_Create\nclick ButtonCreateB\nclick ButtonCreateY\n" % seed)
    return w


def test_two_worlds_in_two_threads_equal_each_alone():
    alone = []
    for seed in (1, 2):
        w = build(seed)
        w.step(30)
        alone.append(w.dump(cells=True))
    worlds = [build(1), build(2)]
    threads = [threading.Thread(target=w.step, args=(30,)) for w in worlds]
    for t in threads:
        t.start()
    # While a world ticks, the interpreter is free: this thread keeps working meanwhile.
    other = moveplate.World()
    other.run("click Button_Create")
    beside = 0
    while any(t.is_alive() for t in threads):
        other.step(1)
        beside += 1
    for t in threads:
        t.join()
    assert [w.dump(cells=True) for w in worlds] == alone
    assert beside > 0


def test_one_world_shared_by_threads_stays_whole():
    w = build(3)
    threads = [threading.Thread(target=lambda: [w.step(1) for _ in range(10)]) for _ in range(3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    alone = build(3)
    alone.step(30)
    assert w.dump() == alone.dump()


def test_every_method_is_documented():
    for name in dir(moveplate.World):
        if not name.startswith("_"):
            assert getattr(moveplate.World, name).__doc__, name
    assert "sweep" in moveplate.sweep.__doc__ and moveplate.ScriptError.__doc__
