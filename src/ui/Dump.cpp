/*
 * Turns the state of a headless window into a single line of JSON. Values of the plate come first,
 * then the label captions, the agents and, on request, two grids for the cells. The ordered JSON
 * type keeps keys in the order they are inserted, so the order of the assignments is the order in
 * the output.
 */
#include "Dump.h"

#include <nlohmann/json.hpp>

#include "HeadlessWindow.h"

namespace ui {

namespace {

nlohmann::ordered_json AgentJson(const agenten::TAgent& a)
{
    nlohmann::ordered_json j;
    j["X"] = a.X;
    j["Y"] = a.Y;
    j["Radius"] = a.Radius;
    j["VX"] = a.VX;
    j["VY"] = a.VY;
    j["Color"] = a.Color;
    j["Kind"] = a.Kind;
    j["AttachDist"] = a.AttachDist;
    j["RepelDist"] = a.RepelDist;
    j["BondCount"] = a.BondCount;
    j["MaxBonds"] = a.MaxBonds;
    j["NearestDist"] = a.NearestDist;
    j["NearestSameDist"] = a.NearestSameDist;
    j["BondState"] = a.BondState;
    j["LastDist"] = a.LastDist;
    j["Neighbors"] = a.Neighbors;
    j["Pairs"] = a.Pairs;
    j["Links"] = a.Links;
    return j;
}

} // namespace

std::string DumpJson(HeadlessWindow& window, bool cells)
{
    facsSteer::TMovePlate& w = window.Plate();
    nlohmann::ordered_json j;
    j["Ticks"] = window.Ticks();
    j["RandSeed"] = w.Rand.RandSeed;
    j["Paused"] = w.Paused;
    j["ForceSign"] = w.ForceSign;
    j["MouseX"] = w.MouseX;
    j["MouseY"] = w.MouseY;
    j["MouseRadius"] = w.MouseRadius;
    j["WindowColor"] = w.Form.Color();
    auto& labels = j["Labels"] = nlohmann::ordered_json::object();
    for (const std::string_view name : facsSteer::ValueLabels())
        labels[std::string(name)] = window.Controls().Label(name).Caption();
    auto& agents = j["Agents"] = nlohmann::ordered_json::array();
    // Agents go out in list order, so a position in this array is the agent's index in the list.
    for (std::int32_t i = 0; i < w.Agents->Count(); ++i) agents.push_back(AgentJson((*w.Agents)[i]));
    // Without `cells` both keys are absent, not empty.
    if (cells) {
        auto& states = j["Cells"] = nlohmann::ordered_json::array();
        auto& colors = j["FillColors"] = nlohmann::ordered_json::array();
        for (const auto& row : w.Cells) {
            // Both grids get a row for each row of cells, so the same row and position in each
            // name the same cell.
            auto& s = states.emplace_back(nlohmann::ordered_json::array());
            auto& c = colors.emplace_back(nlohmann::ordered_json::array());
            for (const auto& cell : row) {
                s.push_back(cell->State());
                c.push_back(cell->FillColor());
            }
        }
    }
    // An indent of -1 puts everything on one line. Text that is not valid UTF-8 gets replacement
    // characters, where the default handler would throw.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace ui
