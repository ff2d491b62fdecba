#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "SnapshotStream.h"
#include "facsSteer/Layout.h"

namespace ui {

class TWindowValues;

// A snapshot holds everything that the next tick, the next frame, a handler or a dump reads:
// the world values, every agent with every field, the cells and the field, the generator,
// the controls, the window colour, the pointer, both pictures and their drawing settings.
// Its file names itself and its format version; the body is compressed.

// How far a save or load has come (`done` of `total`, in agents or bytes); false asks a load
// to stop, leaving the world as it was.
using TProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Writes a snapshot of `window`'s world to `path`; a file at the path is replaced only by a
// complete snapshot. False, with `problem` saying why, when it cannot be written.
bool SaveSnapshot(TWindowValues& window, const std::string& path, std::string& problem, const TProgress& progress = {});

// Reads the snapshot at `path` and checks all of it; only then replaces the world. False,
// with `problem` naming what is wrong, when the file cannot be read, is no snapshot, is
// damaged, holds a value the program could never reach, or comes from a newer version: the
// world is then unchanged.
bool LoadSnapshot(TWindowValues& window, const std::string& path, std::string& problem, const TProgress& progress = {});

// The same with a snapshot written to `out` (bytes in memory, a pipe) or read from `in`, named
// `name` in the problem.
bool SaveSnapshot(TWindowValues& window, TSnapshotOut& out, std::string& problem, const TProgress& progress = {});
bool LoadSnapshot(TWindowValues& window, const TSnapshotIn& in, const std::string& name, std::string& problem,
                  const TProgress& progress = {});

// A setting as the files of a snapshot version hold it.
struct TStoredSetting {
    std::string_view Name;
    facsSteer::TControlKind Kind;
    std::int32_t Min, Max; // a slider's range
};
// The version this program writes, and the settings each version's files hold, in their order:
// frozen with the version. A setting added to the table needs a new version; a file of an
// older one leaves it at its start value.
std::uint32_t SnapshotVersion();
std::span<const TStoredSetting> StoredSettings(std::uint32_t version);

} // namespace ui
