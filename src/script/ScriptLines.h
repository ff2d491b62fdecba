#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The script lines of the actions a person or a program takes, written in one place beside
// the parser that reads them (ScriptRunner): the action recorder, the window and the Python
// module write their lines with these.
namespace ui::lines {

std::string Click(std::string_view button);
std::string Slider(std::string_view name, std::int64_t position);
std::string Check(std::string_view name, bool ticked);
// The count box's text is the rest of the line, as it stands.
std::string Edit(std::string_view name, std::string_view text);
std::string Move(std::int32_t x, std::int32_t y);
std::string PlateClick();
std::string Idle(std::uint64_t calls);
// "step" for one tick, else "step N".
std::string Step(std::uint64_t count);
std::string Seed(std::int64_t state);
std::string Save(std::string_view path);
std::string Load(std::string_view path);
std::string Reset();
std::string RecordStop();
// until NAME OP VALUE [for HOLD] max MOST; VALUE as the caller wrote it.
std::string Until(std::string_view name, std::string_view op, std::string_view value, std::uint64_t hold,
                  std::uint64_t most);

} // namespace ui::lines
