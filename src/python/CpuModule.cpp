// Built for the baseline instruction set: tells the package, before it loads anything built
// for more, whether this processor runs it.
#include <pybind11/pybind11.h>

#include <string>

#include "rtl/CpuCheck.h"

PYBIND11_MODULE(_cpu, m)
{
    m.def(
        "problem",
        [] {
            const char* missing = rtl::MissingProcessorFeature();
            if (missing == nullptr) return std::string();
            std::string text = rtl::kProcessorLacks;
            (text += missing) += rtl::kProcessorAdvice;
            while (!text.empty() && text.back() == '\n') text.pop_back();
            return text;
        },
        "Why this processor cannot run the module, or an empty string.");
}
