// The page's world as plain C functions for its JavaScript (src/web/page/), which calls them
// through the module's cwrap. Texts handed back stay valid until the next call.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>

#include "PageSession.h"

namespace {

web::TPageSession& Session()
{
    static web::TPageSession session;
    return session;
}

std::string Kept;

const char* Keep(std::string text)
{
    Kept = std::move(text);
    return Kept.c_str();
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int mp_run(const char* script)
{
    return Session().Run(script);
}

EMSCRIPTEN_KEEPALIVE int mp_action(const char* line)
{
    return Session().Action(line) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE double mp_idle(double calls)
{
    return static_cast<double>(Session().Idle(static_cast<std::uint64_t>(calls)));
}

EMSCRIPTEN_KEEPALIVE const char* mp_output()
{
    return Session().Output().c_str();
}

EMSCRIPTEN_KEEPALIVE const char* mp_problem()
{
    return Session().Problem().c_str();
}

EMSCRIPTEN_KEEPALIVE const char* mp_new_box()
{
    return Session().NewBox().c_str();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* mp_rgba()
{
    return Session().Rgba();
}

EMSCRIPTEN_KEEPALIVE const char* mp_layout()
{
    return Keep(web::TPageSession::LayoutJson());
}

EMSCRIPTEN_KEEPALIVE const char* mp_panel()
{
    return Keep(Session().PanelJson());
}
}
