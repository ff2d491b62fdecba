/*
 * Builds the text of each script command in one place, without a line end. The functions only
 * format: they check no names or ranges and keep no state, and most join their command and
 * arguments through Words. The recorder takes its move, edit, idle, step, load and reset lines
 * from here.
 */
#include "ScriptLines.h"

namespace ui::lines {

namespace {

// An empty rest leaves the bare command, with no trailing space.
std::string Words(std::string_view command, std::string_view rest)
{
    std::string line(command);
    if (!rest.empty()) (line += ' ') += rest;
    return line;
}

} // namespace

std::string Click(std::string_view button)
{
    return Words("click", button);
}

std::string Slider(std::string_view name, std::int64_t position)
{
    return Words("slider", std::string(name) + ' ' + std::to_string(position));
}

std::string Check(std::string_view name, bool ticked)
{
    return Words("check", std::string(name) + (ticked ? " on" : " off"));
}

std::string Edit(std::string_view name, std::string_view text)
{
    return Words("edit", std::string(name) + ' ' + std::string(text));
}

std::string Move(std::int32_t x, std::int32_t y)
{
    return Words("move", std::to_string(x) + ' ' + std::to_string(y));
}

std::string PlateClick()
{
    return "plateclick";
}

std::string Idle(std::uint64_t calls)
{
    return Words("idle", std::to_string(calls));
}

std::string Step(std::uint64_t count)
{
    // A count of 1 is left out, so a single step reads "step" and three read "step 3".
    return count == 1 ? "step" : Words("step", std::to_string(count));
}

std::string Seed(std::int64_t state)
{
    return Words("seed", std::to_string(state));
}

std::string Save(std::string_view path)
{
    return Words("save", path);
}

std::string Load(std::string_view path)
{
    return Words("load", path);
}

std::string Reset()
{
    return "reset";
}

std::string RecordStop()
{
    return "record stop";
}

std::string Until(std::string_view name, std::string_view op, std::string_view value, std::uint64_t hold,
                  std::uint64_t most)
{
    std::string line = "until " + std::string(name) + ' ' + std::string(op) + ' ' + std::string(value);
    // A hold of 1 is left out: name N, op >=, value 5, hold 3 and most 100 give "until N >= 5 for
    // 3 max 100".
    if (hold != 1) line += " for " + std::to_string(hold);
    return line + " max " + std::to_string(most);
}

} // namespace ui::lines
