#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tamsel::testing {

// What an application shows, as its accessible tree on the accessibility bus tells it: the elements
// on screen now (the "showing" state) that carry a text, their name or their text contents, and where
// they are. For finding a label or a button the way a person finds it, by what it says.
struct ShownElement {
    std::string text;
    std::string role;
    // False while it is greyed out and takes no clicks.
    bool enabled = true;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Every element of the process's windows that is showing and has a name or text, depth first. Empty
// when the process has no accessible application (yet).
std::vector<ShownElement> shownElements(pid_t process);

// The first of them whose text is exactly `text`.
std::optional<ShownElement> shownElement(pid_t process, const std::string& text);

} // namespace tamsel::testing
