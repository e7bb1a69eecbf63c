#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TamselVoice/State/SidebarSection.h"
#include "TamselVoice/State/WindowSelection.h"

namespace tamsel::app {

class AppState;

// What the main window's sidebar shows and does with its search field, over the UI state, without a
// display. Main thread only.
namespace SidebarModel {

// One row of the section list (Home, Meetings, Dictations, Vocabulary), or the About button.
struct SectionRow {
    SidebarSection section;
    std::string label;
    std::string symbol;
    friend bool operator==(const SectionRow&, const SectionRow&) = default;
};
const std::vector<SectionRow>& sectionRows();
const SectionRow& aboutRow();

// A section row is semibold while it is the current section, and highlighted only while no search text
// is set as well.
struct RowLook {
    bool semibold = false;
    bool highlighted = false;
    friend bool operator==(const RowLook&, const RowLook&) = default;
};
RowLook rowLook(SidebarSection row, SidebarSection current, const std::string& searchQuery);

// The user changed the field's text: an edit that changes the query closes the open page and searches.
void edit(AppState& state, const std::string& text);
// Return in the field: opens the highlighted hit of the search; otherwise clears the highlight and asks
// the text as typed (also when empty).
void returnPressed(AppState& state, const std::function<void(const std::string&)>& ask);
// Escape in the field: empties the search; the open page stays. The field then gives up the focus.
void escape(AppState& state);
// Ctrl+F: clears the highlight, shows a hidden sidebar, and asks for the field's focus.
void focusCommand(AppState& state, const std::function<void()>& show);
// The field gained or lost the focus; the state follows only when it differs.
void focusChanged(AppState& state, bool focused);

} // namespace SidebarModel

} // namespace tamsel::app
