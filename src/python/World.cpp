/*
 * Binds a world to Python as the class World. Most actions that change it are turned into a script
 * line and go through Run, so they meet the same checks and messages as a script; measurements
 * read the window directly. Each access to the runner goes through Locked, and the usual pattern
 * is to copy plain C++ data inside it and make Python objects after it returns. Failures leave as
 * ScriptError carrying the lines printed so far. BindWorld has to run before anything can raise
 * that error, because it sets the type.
 */
#include "World.h"

#include "keep/Snapshot.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <istream>
#include <span>
#include <type_traits>
#include <variant>

#include "agenten/AgentFields.h"
#include "agenten/TAgentList.h"
#include "facsSteer/Layout.h"
#include "headless/SoftBitmap.h"
#include "observe/Clusters.h"
#include "observe/Dump.h"
#include "observe/Observables.h"
#include "script/ScriptLines.h"

namespace py = pybind11;

namespace pymoveplate {

namespace {

// The names of a table's entries, joined; the last one by `last`.
template <class T> std::string Names(std::span<const T> table, const std::string& last)
{
    // With " or " as last, three entries A, B, C give "A, B or C", two give "A or B", one gives
    // "A" and an empty table gives an empty text.
    std::string names;
    for (std::size_t k = 0; k < table.size(); ++k)
        names += (k == 0 ? "" : k + 1 == table.size() ? last : ", ") + std::string(table[k].Name);
    return names;
}

// A docstring made at start-up; the module keeps it for its lifetime.
const char* Doc(std::string text)
{
    // A deque does not move its elements when it grows at the end, so the pointers handed out
    // earlier stay valid; in a vector, growth would move the strings.
    static std::deque<std::string> kept;
    return kept.emplace_back(std::move(text)).c_str();
}

// The NumPy dtype of one row of agents(): the agent's scalar fields, packed in table order.
py::dtype AgentRowType()
{
    // The formats carry no offsets, so NumPy packs the fields without gaps. agents() copies raw
    // bytes into this layout, so the order and sizes here must match the ones it writes.
    py::list fields;
    for (const agenten::TAgentField& field : agenten::AgentFields()) {
        using F = agenten::TFieldType;
        const F type = agenten::TypeOf(field);
        const char* format = type == F::Real ? "<f8" : type == F::UInt32 ? "<u4" : "<i4";
        fields.append(py::make_tuple(std::string(field.Name), format));
    }
    return py::dtype::from_args(fields);
}

std::vector<std::string> Lines(const std::string& text)
{
    // "a\nb\n" gives a and b: a final line break adds no empty line, but an empty line in the
    // middle is kept. Empty text gives no lines.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // Without a further line break, end is npos and substr cuts the huge count down to the
        // rest of the text.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

py::object JsonLoads(const std::string& text)
{
    // Makes Python objects, so it needs the interpreter lock; the callers here use it after Locked
    // has returned.
    return py::module_::import("json").attr("loads")(text);
}

// A value as a script line writes it: a whole float as an integer, any other float in the
// shortest form that reads back as the same double.
std::string ValueText(const py::handle& value)
{
    // Python's bool is a kind of int and would pass the next test as True or False.
    if (py::isinstance<py::bool_>(value)) throw py::type_error("until compares with a number, not a bool");
    // Goes through Python's own text, so an integer of any size keeps all its digits.
    if (py::isinstance<py::int_>(value)) return py::str(value).cast<std::string>();
    const double v = value.cast<double>();
    // The bound lies just under 2^53, about 9.007e15, up to which doubles hold every whole number
    // exactly, and well inside 64 bits. So 3.0 becomes "3", while 0.5 and 1e300 go to
    // ShortestDouble.
    if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) < 9.0e15)
        return std::to_string(static_cast<std::int64_t>(v));
    return ui::ShortestDouble(v);
}

// A bare handle that owns no reference: the static exception object in BindWorld keeps the type
// alive.
py::handle ScriptErrorType;

// A Python int as a script line takes it; one beyond 64 bits is out of every range.
std::int64_t WholeNumber(const py::handle& value, const std::string& what)
{
    try {
        return value.cast<std::int64_t>();
    } catch (const py::cast_error&) {
        // Throws, so no path leaves the function without a value. 2**63, one past the largest
        // signed 64-bit number, ends up here.
        RaiseScriptError(what + " " + py::str(value).cast<std::string>() + " is out of range", {});
    }
}

} // namespace

// Makes the exception object itself, not just its message, so that the output attribute can be
// attached before it is raised. It never returns, and the caller must hold the interpreter lock.
void RaiseScriptError(const std::string& message, const std::vector<std::string>& output)
{
    py::object error = ScriptErrorType(message);
    error.attr("output") = py::cast(output);
    // error_already_set picks up the error that is pending in Python, so it has to be set first.
    PyErr_SetObject(ScriptErrorType.ptr(), error.ptr());
    throw py::error_already_set();
}

// Releases an exception that was caught but never raised; after RaiseIfRaised the pointers are
// null and nothing happens. Dropping references needs the interpreter lock, so a poll must not be
// destroyed while that is released.
TSignalPoll::~TSignalPoll()
{
    Py_XDECREF(Type_);
    Py_XDECREF(Value_);
    Py_XDECREF(Trace_);
}

// Meant to be called often from a run that has given up the interpreter lock. It looks for a
// signal at most once in 20 ms, because each look has to take that lock. Once an exception is
// caught the answer stays true, so that a run asking again still stops.
bool TSignalPoll::operator()()
{
    if (Type_ != nullptr) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now < Next_) return false;
    Next_ = now + std::chrono::milliseconds(20);
    py::gil_scoped_acquire acquire;
    // Runs Python's signal handlers; a nonzero result means one of them raised, as Ctrl-C does
    // with KeyboardInterrupt. Python handles signals on its main thread only, so on another thread
    // this gives 0.
    if (PyErr_CheckSignals() == 0) return false;
    // Takes the exception out of Python's pending state and keeps it, so the C++ code in between
    // can unwind normally until RaiseIfRaised.
    PyErr_Fetch(&Type_, &Value_, &Trace_);
    return Type_ != nullptr;
}

void TSignalPoll::RaiseIfRaised()
{
    if (Type_ == nullptr) return;
    // PyErr_Restore takes over the three references. The members are cleared so that the
    // destructor does not release them a second time.
    PyErr_Restore(Type_, Value_, Trace_);
    Type_ = Value_ = Trace_ = nullptr;
    throw py::error_already_set();
}

TWorld::TWorld() : Runner_(Out_, Err_) {}

std::vector<std::string> TWorld::TakeOutput()
{
    // Empties Out_ as it reads it, so each call returns only the lines printed since the one
    // before. Run and RunScript call it inside Locked, which keeps another thread's lines out of
    // the answer.
    std::vector<std::string> lines = Lines(Out_.str());
    Out_.str({});
    return lines;
}

std::vector<std::string> TWorld::Run(const std::string& line)
{
    // A script with several lines would lose its line numbers in error messages here, so it is
    // turned away before the runner sees it.
    if (line.find('\n') != std::string::npos)
        throw py::value_error("run takes one line; run_script takes a script of many");
    std::string problem;
    std::vector<std::string> output;
    const bool ok = Locked([&](ui::ScriptRunner& runner) {
        const bool done = runner.RunScriptLine(line, problem);
        // Taken whether or not the line succeeded: on failure the lines go into the exception, and
        // the next call starts with an empty stream.
        output = TakeOutput();
        return done;
    });
    // Raised only after Locked has returned, since it creates Python objects.
    if (!ok) RaiseScriptError(problem, output);
    return output;
}

// Runs the text as one script and, when every is above 0 and a sample is given, calls that sample
// during the run. An exception from the sample cannot travel through the runner, so it is left
// pending in Python, the failed flag stops the script through Interrupted, and the exception is
// thrown again at the end.
std::vector<std::string> TWorld::RunScript(const std::string& text, const std::string& folder, std::uint64_t every,
                                           const py::object& sample)
{
    std::string problem;
    std::vector<std::string> output;
    bool failed = false; // the sample raised: the script stopped at that tick
    const int status = Locked([&](ui::ScriptRunner& runner) {
        std::istringstream script(text);
        runner.SetScriptFolder(folder);
        // Kept so that the sampling hook below can still ask it, and so that it can be put back
        // after the run.
        const auto interrupted = runner.Interrupted;
        if (every > 0 && !sample.is_none()) {
            runner.SampleEvery(every, [&](const ui::TObservables& o) {
                // A Python error is already pending; calling into Python again would disturb it.
                if (failed) return;
                // The script runs without the interpreter lock, so it is taken for each sample.
                py::gil_scoped_acquire acquire;
                try {
                    sample(o.Ticks);
                } catch (py::error_already_set& e) {
                    // Makes the caught exception Python's pending error again, where it waits for
                    // the throw after the run.
                    e.restore();
                    failed = true;
                }
            });
            runner.Interrupted = [&] { return failed || (interrupted && interrupted()); };
        }
        const int done = runner.Run(script);
        // The hooks refer to local variables of this call and must be gone before it returns. The
        // folder is reset too, so that it does not apply to later lines.
        runner.SampleEvery(0, {});
        runner.Interrupted = interrupted;
        runner.SetScriptFolder({});
        output = TakeOutput();
        // Read and emptied under the lock, so that a later script does not report this one's
        // message.
        problem = Err_.str();
        Err_.str({});
        return done;
    });
    // Comes before the status, so the caller sees the sample's own exception and not a ScriptError
    // about a stopped script.
    if (failed) throw py::error_already_set();
    if (status != 0) {
        while (!problem.empty() && problem.back() == '\n') problem.pop_back();
        RaiseScriptError(problem, output);
    }
    return output;
}

// Making a world and driving it by script lines.
void DefineScripts(py::class_<TWorld>& cls)
{
    cls.def(py::init<>(), "A fresh world, as at the start of the program.")
        .def_static(
            "load",
            [](const std::string& path) {
                auto world = std::make_unique<TWorld>();
                // Goes through the script's load line, so a bad file raises the ScriptError that
                // Run makes; the new world is then dropped and Python never receives it.
                world->Run(ui::lines::Load(path));
                return world;
            },
            py::arg("path"), "A world from the snapshot at path; ScriptError when it cannot be loaded.")
        .def("run", &TWorld::Run, py::arg("line"),
             "Runs one headless script line and returns the lines it printed (an error box's \"error: ...\" among "
             "them). A line that cannot run raises ScriptError. Recordings it starts go on until \"record stop\", "
             "\"reset\", the end of run_script or close().")
        .def(
            "run_script", [](TWorld& w, const std::string& text) { return w.RunScript(text, {}); }, py::arg("text"),
            "Runs a script of many lines as moveplate-headless does and returns the lines it printed; every "
            "recording ends at its end. A line that cannot run raises ScriptError(\"line N: ...\"), and the lines "
            "after it do not run.")
        .def(
            "_run_sampled",
            [](TWorld& w, const std::string& text, const std::string& folder, std::uint64_t every,
               const py::object& sample) { return w.RunScript(text, folder, every, sample); },
            py::arg("text"), py::arg("folder"), py::arg("every"), py::arg("sample"),
            "run_script, calling sample(tick) after every tick whose number is a multiple of every (for sweep's "
            "measures).")
        .def(
            "run_file",
            [](TWorld& w, const std::string& path) {
                std::ifstream file(path, std::ios::binary);
                std::ostringstream text;
                if (!file || !(text << file.rdbuf()))
                    throw py::value_error("cannot read the script " + path + ": " + std::strerror(errno));
                // For runs/a.txt the folder is runs; for a bare a.txt it is empty.
                return w.RunScript(text.str(), std::filesystem::path(path).parent_path().string());
            },
            py::arg("path"),
            "run_script on the file at path; a relative load path in it is taken from the file's folder.")
        .def(
            "step", [](TWorld& w, std::uint64_t n) { w.Run(ui::lines::Step(n)); }, py::arg("n") = 1,
            "Runs n ticks, paused or not (the script's step).")
        .def(
            "until",
            [](TWorld& w, const std::string& condition, const py::object& op, const py::object& value,
               std::uint64_t hold, std::uint64_t maxTicks) {
                // Either NAME, OP, VALUE of one condition, or the runner's condition text.
                std::string line;
                // One without the other is neither of the two forms.
                if (op.is_none() != value.is_none())
                    throw py::type_error("until takes NAME, OP and VALUE, or one condition text");
                if (op.is_none()) {
                    if (condition.find('\n') != std::string::npos) throw py::value_error("a condition is one line");
                    // The condition "Moving == 0" with hold 5 and max_ticks 1000 becomes "until
                    // Moving == 0 for 5 max 1000".
                    line = "until " + condition + " for " + std::to_string(hold) + " max " + std::to_string(maxTicks);
                } else {
                    line = ui::lines::Until(condition, op.cast<std::string>(), ValueText(value), hold, maxTicks);
                }
                const std::vector<std::string> output = w.Run(line);
                // The answer is the last line printed; lines printed during the ticks may stand
                // before it.
                py::dict result = JsonLoads(output.back());
                // Reached only when the line ran, so a condition that raises ScriptError leaves
                // the former answer in place.
                w.LastUntil = result;
                return py::make_tuple(result["until"], result["Ticks"]);
            },
            py::arg("condition"), py::arg("op") = py::none(), py::arg("value") = py::none(), py::arg("hold") = 1,
            py::kw_only(), py::arg("max_ticks"),
            "Ticks until the conditions hold on hold measured ticks in a row, at most max_ticks; returns (met, "
            "ticks), ticks the world's tick count after it. The conditions are the runner's text (\"Moving == 0 and "
            "Bonds steady\"), or one condition as name, op, value (op: == != < <= > >=). last_until then holds "
            "the whole answer, HeldFrom among it.");
}

// The settings, the generator, saving and the recordings' end.
void DefineControls(py::class_<TWorld>& cls)
{
    cls.def_property_readonly(
           "last_until", [](TWorld& w) { return w.LastUntil; },
           "What the last until answered, as the runner prints it: {\"until\": met, \"Ticks\": T, \"HeldFrom\": "
           "the first tick of the hold, or None}; None before any until.")
        .def_property_readonly(
            "settings",
            [](TWorld& w) {
                using K = facsSteer::TControlKind;
                // Copied under the lock; turned into Python objects after.
                const facsSteer::TSettings world =
                    w.Locked([](ui::ScriptRunner& runner) { return runner.Window().World().Settings; });
                py::dict settings;
                for (const facsSteer::TControlSpec* spec : facsSteer::SettingSpecs()) {
                    const py::str name(std::string(spec->Name));
                    if (spec->Kind == K::ScrollBar)
                        settings[name] = world.Slider(spec->Name).Position();
                    else if (spec->Kind == K::CheckBox)
                        settings[name] = world.Check(spec->Name).Checked();
                    else
                        settings[name] = world.Text(spec->Name).Text();
                }
                return settings;
            },
            "Every slider (int), check box (bool) and count box (str) by name, in the layout's order.")
        .def(
            "set",
            [](TWorld& w, const std::string& name, const py::object& value) {
                using K = facsSteer::TControlKind;
                // Null for an unknown name. The type checks below are then passed over, and the
                // script line chosen by the value's type reports the name.
                const facsSteer::TControlSpec* spec = facsSteer::FindControl(name);
                const bool isBool = py::isinstance<py::bool_>(value);
                // True and False are also ints in Python, so they are ruled out here; otherwise a
                // slider would accept True as 1.
                const bool isInt = !isBool && py::isinstance<py::int_>(value);
                const bool isStr = py::isinstance<py::str>(value);
                // A value of the wrong type for a known control says what that control takes.
                if (spec != nullptr && spec->Kind == K::ScrollBar && !isInt)
                    throw py::type_error(name + " is a slider: a slider takes an integer");
                if (spec != nullptr && spec->Kind == K::CheckBox && !isBool)
                    throw py::type_error(name + " is a check box: a check box takes a bool");
                if (spec != nullptr && spec->Kind == K::Edit && !isStr)
                    throw py::type_error(name + " is a count box: a count box takes a str");
                // From here the value's type alone picks the line: check, slider or edit.
                if (isBool)
                    w.Run(ui::lines::Check(name, value.cast<bool>()));
                else if (py::isinstance<py::int_>(value))
                    w.Run(ui::lines::Slider(name, WholeNumber(value, "slider position")));
                else if (py::isinstance<py::str>(value))
                    w.Run(ui::lines::Edit(name, value.cast<std::string>()));
                else
                    throw py::type_error(
                        "set takes an int for a slider, a bool for a check box, a str for a count box");
            },
            py::arg("name"), py::arg("value"),
            "Sets a control as the matching script line does: an int moves a slider, a bool ticks a check box, a str "
            "fills a count box. An unknown name or a position out of range raises ScriptError.")
        .def(
            "seed",
            [](TWorld& w, const py::int_& n) {
                // py::int_ lets a bool through, as Python counts it as an int.
                if (py::isinstance<py::bool_>(n)) throw py::type_error("seed takes an int");
                w.Run(ui::lines::Seed(WholeNumber(n, "seed")));
            },
            py::arg("n"), "Sets the random generator's state (0 .. 4294967295).")
        .def(
            "save", [](TWorld& w, const std::string& path) { w.Run(ui::lines::Save(path)); }, py::arg("path"),
            "Writes a snapshot of the whole world to path (replacing a file there only when complete).")
        .def(
            "close", [](TWorld& w) { w.Run(ui::lines::RecordStop()); },
            "Ends every recording; ScriptError when one could not be completed. The world stays usable.")
        .def("__enter__", [](TWorld& w) -> TWorld& { return w; })
        .def("__exit__", [](TWorld& w, const py::args&) { w.Run(ui::lines::RecordStop()); });
}

// What a world gives to measure: its ticks, observables and agents.
void DefineMeasures(py::class_<TWorld>& cls)
{
    cls.def_property_readonly(
           "ticks",
           [](TWorld& w) { return w.Locked([](ui::ScriptRunner& runner) { return runner.Window().Ticks(); }); },
           "The ticks run so far.")
        .def(
            "stats",
            [](TWorld& w) {
                // Only the plain numbers are taken under the lock; the dict is filled from this
                // copy, so all its entries belong to the same tick.
                const ui::TObservables o = w.Locked([](ui::ScriptRunner& runner) {
                    return ui::Observe(runner.Window().KeptWorld(), runner.Window().Ticks());
                });
                py::dict stats;
                for (const ui::TObservableSpec& spec : ui::ObservableSpecs()) {
                    // Every observable comes as a double; one not marked Real is turned back, so
                    // 12.0 reaches Python as the int 12.
                    const double v = spec.Value(o);
                    if (spec.Real)
                        stats[spec.Name] = v;
                    else
                        stats[spec.Name] = static_cast<std::int64_t>(v);
                }
                return stats;
            },
            "The observables as a dict, the same numbers as the script's stats.")
        .def(
            "agents",
            [](TWorld& w) {
                // A plain byte buffer, because no NumPy array may be made inside Locked. The rows
                // are laid out as AgentRowType describes them and copied over in one piece
                // afterwards.
                std::vector<char> rows;
                std::size_t width = 0;
                // The bytes of one row without padding. Fields of 8, 4 and 4 bytes make 16, so
                // three agents need 48.
                for (const agenten::TAgentField& field : agenten::AgentFields()) width += agenten::SizeOf(field);
                w.Locked([&](ui::ScriptRunner& runner) {
                    const agenten::TAgentList& agents = *runner.Window().World().Agents;
                    rows.resize(static_cast<std::size_t>(agents.Count()) * width);
                    char* at = rows.data();
                    for (std::int32_t i = 0; i < agents.Count(); ++i)
                        for (const agenten::TAgentField& field : agenten::AgentFields())
                            std::visit(
                                [&](auto member) {
                                    // Packed fields may lie at addresses their type is not aligned
                                    // for, so the bytes are copied and not assigned. The visit
                                    // supplies each field's real type, and with it the size to
                                    // advance by.
                                    std::memcpy(at, &(agents[i].*member), sizeof(agents[i].*member));
                                    at += sizeof(agents[i].*member);
                                },
                                field.Member);
                });
                py::array array(AgentRowType(), static_cast<py::ssize_t>(rows.size() / width));
                // An empty world gives an array of length 0, with nothing to copy.
                if (!rows.empty()) std::memcpy(array.mutable_data(), rows.data(), rows.size());
                return array;
            },
            Doc("Every agent's scalar fields as a NumPy structured array in list order (a copy): " +
                Names(agenten::AgentFields(), ", ") + ". pandas.DataFrame(w.agents()) makes a table of it."));
}

// The agents' lists, the clusters and what the plate and the dump show.
void DefineLists(py::class_<TWorld>& cls)
{
    cls.def(
           "lists",
           [](TWorld& w, const std::string& name) {
               const agenten::TAgentIndexList* named = agenten::FindAgentIndexList(name);
               if (named == nullptr)
                   throw py::value_error("lists takes " + Names(agenten::AgentIndexLists(), " or ") + ", not " + name);
               const auto list = named->Member;
               // Starts with 0, so agent k's range needs no special case for the first one. Lists
               // of 2, 0 and 3 entries give offsets 0, 2, 2, 5: the second agent's slice 2:2 is
               // empty, and the last offset is the length of indices.
               std::vector<std::int64_t> offsets{0};
               std::vector<std::int32_t> indices;
               // Both passes run under one lock. Were it released between them, a tick could
               // change the lists and the offsets would no longer fit the indices.
               w.Locked([&](ui::ScriptRunner& runner) {
                   const agenten::TAgentList& agents = *runner.Window().World().Agents;
                   offsets.reserve(static_cast<std::size_t>(agents.Count()) + 1);
                   for (std::int32_t i = 0; i < agents.Count(); ++i)
                       offsets.push_back(offsets.back() + static_cast<std::int64_t>((agents[i].*list).size()));
                   indices.reserve(static_cast<std::size_t>(offsets.back()));
                   for (std::int32_t i = 0; i < agents.Count(); ++i)
                       indices.insert(indices.end(), (agents[i].*list).begin(), (agents[i].*list).end());
               });
               return py::make_tuple(
                   py::array_t<std::int64_t>(static_cast<py::ssize_t>(offsets.size()), offsets.data()),
                   py::array_t<std::int32_t>(static_cast<py::ssize_t>(indices.size()), indices.data()));
           },
           py::arg("name"),
           Doc("One list of every agent (" + Names(agenten::AgentIndexLists(), " or ") +
               ") as (offsets, indices): agent k's entries are indices[offsets[k]:offsets[k + 1]]; offsets int64 of "
               "n + 1, indices int32 (copies)."))
        .def(
            "clusters",
            [](TWorld& w) {
                // Built as text under the lock and parsed after it, so the Python objects are made
                // while the world is free for others.
                const std::string json = w.Locked([](ui::ScriptRunner& runner) {
                    return ui::ClustersJson(ui::FindClusters(*runner.Window().World().Agents), runner.Window().Ticks());
                });
                return JsonLoads(json);
            },
            "Every cluster as the script's clusters prints it: {\"Ticks\", \"Singles\", \"Clusters\": [{\"Size\", "
            "\"Reds\", \"Blues\", \"Yellows\"}, ...]}, largest first.")
        .def(
            "frame",
            [](TWorld& w) {
                std::vector<std::uint32_t> pixels;
                int width = 0, height = 0;
                w.Locked([&](ui::ScriptRunner& runner) {
                    const ui::SoftBitmap& plate = runner.Window().PlateShown();
                    width = plate.Width();
                    height = plate.Height();
                    // Copied, as the plate belongs to the window and may be redrawn once the lock
                    // is gone.
                    pixels.assign(plate.Pixels().begin(), plate.Pixels().end());
                });
                py::array_t<std::uint8_t> rgb({height, width, 3});
                std::uint8_t* out = rgb.mutable_data();
                // Each pixel is 0xAARRGGBB and gives three bytes, red first, with the top byte
                // dropped: 0xFF102030 becomes 0x10, 0x20, 0x30. The array has height x width x 3
                // bytes, so this fills it exactly when there are height x width pixels.
                for (const std::uint32_t p : pixels) {
                    *out++ = static_cast<std::uint8_t>(p >> 16);
                    *out++ = static_cast<std::uint8_t>(p >> 8);
                    *out++ = static_cast<std::uint8_t>(p);
                }
                return rgb;
            },
            "The plate's picture as a (height, width, 3) uint8 RGB array (456 x 769), C-contiguous, a copy: the same "
            "pixels as the script's frame writes.")
        .def(
            "dump",
            [](TWorld& w, bool cells) {
                const std::string json = w.Locked([&](ui::ScriptRunner& runner) {
                    std::ostringstream out;
                    ui::WriteDump(out, runner.Window(), cells);
                    return out.str();
                });
                return JsonLoads(json);
            },
            py::arg("cells") = false, "The script's dump (with cells: dump cells) as a Python object.");
}

// A world as the bytes of its snapshot, and back; a world pickles as them.
void DefineSnapshots(py::class_<TWorld>& cls)
{
    // Empty bytes stand for failure: a save that fails part of the way has its bytes cleared, so
    // half a snapshot never leaves this function and the check after the lock needs no second
    // flag.
    const auto snapshot = [](TWorld& w) {
        std::string problem;
        std::string bytes = w.Locked([&](ui::ScriptRunner& runner) {
            ui::TBytesOut out;
            if (!ui::SaveSnapshot(runner.Window(), out, problem)) out.Bytes.clear();
            return std::move(out.Bytes);
        });
        if (bytes.empty()) RaiseScriptError(problem, {});
        return py::bytes(bytes);
    };
    // Loads into a new world, so a failure cannot harm an existing one; the half-filled world is
    // dropped when the error is raised.
    const auto fromSnapshot = [](const py::bytes& bytes) {
        auto made = std::make_unique<TWorld>();
        // Points into the Python object without copying. The argument lives through the call and
        // bytes never change, so the view stays valid even while other Python threads run.
        const std::string_view view = bytes;
        std::string problem;
        const bool loaded = made->Locked([&](ui::ScriptRunner& runner) {
            const ui::TBytesIn in({reinterpret_cast<const unsigned char*>(view.data()), view.size()});
            if (!ui::LoadSnapshot(runner.Window(), in, "bytes", problem)) return false;
            // Called only after a successful load, and under the same lock, so no one meets the
            // window between the two steps.
            runner.Window().Loaded();
            return true;
        });
        if (!loaded) RaiseScriptError(problem, {});
        return made;
    };
    // Pickling uses the same two functions, so a pickled world is its snapshot and one that cannot
    // be loaded raises ScriptError when unpickled.
    cls.def("snapshot", snapshot,
            "The world's snapshot as bytes: what save writes to a file, which from_snapshot, World.load and the "
            "programs read.")
        .def_static("from_snapshot", fromSnapshot, py::arg("data"),
                    "A world from a snapshot's bytes; ScriptError when they are no snapshot this program can use.")
        .def(py::pickle(snapshot, fromSnapshot));
}

void BindWorld(py::module_& m)
{
    // Static, because ScriptErrorType only borrows the type and is used long after this function
    // has returned.
    static py::exception<std::runtime_error> scriptError(m, "ScriptError");
    ScriptErrorType = scriptError;
    scriptError.doc() = "A script line that cannot run, with the runner's message (for a script, \"line N: ...\"). "
                        "Its attribute output holds the lines printed before it.";

    py::class_<TWorld> world(m, "World", R"(A world of MovePlate: the plate, its agents, its controls and its generator.

World() is the world as the program starts; World.load(path) one from a snapshot. A world is
driven by the headless runner's script lines (run, run_script, run_file) or the methods below,
and gives its measurements as Python objects and NumPy arrays (copies). Worlds are independent:
each has its own lock, and a running tick lets other Python threads go on.)");
    DefineScripts(world);
    DefineControls(world);
    DefineMeasures(world);
    DefineLists(world);
    DefineSnapshots(world);
}

} // namespace pymoveplate
