#pragma once
#include <string>

namespace ui {

class TWorldHost;

// A snapshot holds everything that the next tick, the next frame, a handler or a dump reads:
// the world values, every agent with every field, the cells and the field, the generator,
// the controls, the window colour, the pointer, both pictures and their drawing settings.
// Its file names itself and its format version; the body is compressed.

// Writes a snapshot of `window`'s world to `path`, as it is made; false, with `problem`
// saying why, when the file cannot be written.
bool SaveSnapshot(TWorldHost& window, const std::string& path, std::string& problem);

// Reads the snapshot at `path` and checks all of it; only then replaces the world. False,
// with `problem` naming what is wrong, when the file cannot be read, is no snapshot, is
// damaged, holds a value the program could never reach, or comes from a newer version: the
// world is then unchanged.
bool LoadSnapshot(TWorldHost& window, const std::string& path, std::string& problem);

} // namespace ui
