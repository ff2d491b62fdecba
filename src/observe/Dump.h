#pragma once
#include <iosfwd>
#include <string>
#include <string_view>

namespace ui {

class TWindowValues;

// The world as one line of JSON (no newline); with `cells`, also every cell's State and
// FillColor. Written as it is made, through a buffer of bounded size: a dump needs no
// memory that grows with the world.
void WriteDump(std::ostream& out, TWindowValues& window, bool cells);

// `s` as a JSON string, quotes included.
std::string JsonString(std::string_view s);

// The same as a string, for tests and comparisons.
std::string DumpJson(TWindowValues& window, bool cells);

} // namespace ui
