// The world and the sweep as the Python module moveplate._moveplate; the package imports it
// only after the processor check (moveplate._cpu) passed.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "Version.h"
#include "World.h"

PYBIND11_MODULE(_moveplate, m)
{
    m.doc() = "The MovePlate world; import it as moveplate.";
    // pybind11 looks NumPy's API up on its first use, in a static whose guard a second thread
    // waits on while it holds the interpreter, which the first one, importing NumPy, needs:
    // threads making their first arrays at once would hang. Looked up here, at import, once.
    pybind11::module_::import("numpy");
    static_cast<void>(pybind11::dtype::of<double>());
    m.attr("__version__") = MOVEPLATE_VERSION;
    pymoveplate::BindWorld(m);
    pymoveplate::BindSweep(m);
}
