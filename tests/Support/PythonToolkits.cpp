/*
 * Pairs each toolkit with a Python import statement and the packages that provide it, then tries
 * the statements in the caller's order, each in a Python process of its own, until one fails.
 */
#include "tests/Support/PythonToolkits.h"

#include "tests/Support/ProcessSpawn.h"

namespace tamsel::testing {
namespace {

struct Toolkit {
    const char* imports;
    const char* package;
};

Toolkit toolkit(PythonToolkit name) {
    switch (name) {
    case PythonToolkit::gtk3:
        // require_version has to precede the import: it pins the version, so a machine with only
        // GTK 4 fails here instead of loading that.
        return {"import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk",
                "python3-gi with gir1.2-gtk-3.0"};
    case PythonToolkit::gtk4:
        return {"import gi; gi.require_version('Gtk', '4.0'); from gi.repository import Gtk",
                "python3-gi with gir1.2-gtk-4.0"};
    case PythonToolkit::qt5:
        return {"import PyQt5.QtWidgets", "python3-pyqt5"};
    case PythonToolkit::atspi:
        break;
    }
    return {"import gi; gi.require_version('Atspi', '2.0'); from gi.repository import Atspi",
            "python3-gi with gir1.2-atspi-2.0"};
}

} // namespace

std::string missingPythonToolkits(std::initializer_list<PythonToolkit> toolkits) {
    // With gtk4 and atspi both missing, {gtk4, atspi} reports only gtk4's packages.
    for (const PythonToolkit name : toolkits) {
        if (const Toolkit wanted = toolkit(name); !pythonRuns(wanted.imports)) {
            return std::string(wanted.package) + " is not installed";
        }
    }
    return {};
}

} // namespace tamsel::testing
