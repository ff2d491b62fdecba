// The world and the sweep as the Python module moveplate._moveplate; the package imports it
// only after the processor check (moveplate._cpu) passed.
#include <pybind11/pybind11.h>

#include "Version.h"
#include "World.h"

PYBIND11_MODULE(_moveplate, m)
{
    m.doc() = "The MovePlate world; import it as moveplate.";
    m.attr("__version__") = MOVEPLATE_VERSION;
    pymoveplate::BindWorld(m);
    pymoveplate::BindSweep(m);
}
