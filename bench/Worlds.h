#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "headless/HeadlessWindow.h"

// A window with n agents in the default mix, created by the batch commands, after 20 ticks;
// it draws every tick's picture, as the window on screen does.
inline std::unique_ptr<ui::HeadlessWindow> DefaultWorld(std::int32_t n)
{
    auto w = std::make_unique<ui::HeadlessWindow>();
    w->Plate().DrawEveryTick = true;
    const std::int32_t reds = n * 50 / 230, blues = (n - reds) / 2, yellows = n - reds - blues;
    w->SetEdit("Edi_NrRed", std::to_string(reds));
    w->SetEdit("Edi_NrBlau", std::to_string(blues));
    w->SetEdit("Edi_NrGelb", std::to_string(yellows));
    w->Click("Button_Create");
    w->Click("ButtonCreateB");
    w->Click("ButtonCreateY");
    w->Idle(20);
    return w;
}
