/*
 * Gives a test its own headless window, with shortcuts that go through the window on each call and
 * keep no copies.
 */
#pragma once
#include <string>
#include <vector>

#include "Fixtures.h"
#include "headless/HeadlessWindow.h"

namespace testing_support {

// A fresh window with its in-memory controls, recording what the error box shows.
struct World {
    World()
    {
        // The handler holds this World's address, so the World must stay where it was built while
        // the window can report errors.
        window.OnError = [this](const std::string& m) { errors.push_back(m); };
    }
    facsSteer::TMovePlate& plate() { return window.Plate(); }
    agenten::TAgentList& agents() { return *window.Plate().Agents; }
    agenten::TAgent& agent(std::int32_t i) { return agents()[i]; }
    agenten::TAgent& add(const AgentSpec& s)
    {
        Append(agents(), s);
        return agents()[agents().Count() - 1];
    }
    std::string label(const char* name) { return window.Controls().Label(name).Caption(); }

    ui::HeadlessWindow window;
    std::vector<std::string> errors;
};

} // namespace testing_support
