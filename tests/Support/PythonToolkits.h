#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace tamsel::testing {

// What the tests' own windows in Python (gtk-text-window.py, gtk4-text-window.py, qt5-text-window.py) and
// their AT-SPI readers import.
enum class PythonToolkit { gtk3, gtk4, qt5, atspi };

// Why the system's Python cannot open those windows here: the package of the first of `toolkits` it
// cannot import, "python3-gi with gir1.2-gtk-4.0 is not installed"; empty when it imports them all.
std::string missingPythonToolkits(std::initializer_list<PythonToolkit> toolkits);

} // namespace tamsel::testing

// Skips the test, naming the package, unless the system's Python imports each of the toolkits named
// (PythonToolkit's members).
#define TAMSEL_REQUIRE_PYTHON_TOOLKITS(...)                                                                  \
    do {                                                                                                     \
        using enum ::tamsel::testing::PythonToolkit;                                                         \
        if (const std::string missingToolkit = ::tamsel::testing::missingPythonToolkits({__VA_ARGS__});      \
            !missingToolkit.empty()) {                                                                       \
            GTEST_SKIP() << missingToolkit;                                                                  \
        }                                                                                                    \
    } while (false)
