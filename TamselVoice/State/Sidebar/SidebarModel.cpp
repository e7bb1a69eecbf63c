/*
 * Maps the sidebar's input to changes of the UI state, and holds the fixed rows and their look.
 * The open page, the query and the highlighted hit are separate pieces of state, and each handler
 * touches only some of them.
 */
#include "TamselVoice/State/Sidebar/SidebarModel.h"

#include <algorithm>

#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

const std::vector<SidebarModel::SectionRow>& SidebarModel::sectionRows() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<SectionRow> rows{
        {SidebarSection::home, "Home", "house"},
        {SidebarSection::meetings, "Meetings", "video"},
        {SidebarSection::dictations, "Dictations", "text.bubble"},
        {SidebarSection::vocabulary, "Vocabulary", "book.closed"},
    };
    return rows;
}

const SidebarModel::SectionRow& SidebarModel::aboutRow() {
    static const SectionRow row{SidebarSection::about, "About", "info.circle"};
    return row;
}

SidebarModel::RowLook SidebarModel::rowLook(SidebarSection row, SidebarSection current,
                                            const std::string& searchQuery) {
    // With "meetings" current and "budget" typed, the Meetings row is semibold but not
    // highlighted.
    return {row == current, row == current && searchQuery.empty()};
}

void SidebarModel::edit(AppState& state, const std::string& text) {
    // Text equal to the stored query is no edit; without this check, a field reporting it again
    // would close the open page.
    if (text == state.searchQuery.get()) {
        return;
    }
    state.applySelection(std::nullopt);
    state.applySearchQuery(text);
}

void SidebarModel::returnPressed(AppState& state, const std::function<void(const std::string&)>& ask) {
    const std::optional<WindowSelection>& highlighted = state.listSelection.get();
    const std::string query = state.searchQuery.get();
    // The highlight opens only if it is among the current hits; one left from elsewhere falls
    // through to asking.
    if (highlighted && !query.empty()) {
        const bool isHit = std::ranges::any_of(state.searchHits.get(), [&](const SearchHit& hit) {
            return (hit.kind == SearchHit::Kind::meeting
                        ? WindowSelection::meeting(hit.id)
                        : WindowSelection::dictation(hit.id)) == *highlighted;
        });
        if (isHit) {
            state.applySelection(*highlighted);
            return;
        }
    }
    state.listSelection.set(std::nullopt);
    if (ask) {
        ask(query);
    }
}

void SidebarModel::escape(AppState& state) {
    // Bypasses edit, which would also close the open page.
    state.applySearchQuery({});
}

void SidebarModel::focusCommand(AppState& state, const std::function<void()>& show) {
    // With the highlight gone, Return asks the typed text instead of opening an earlier hit.
    state.listSelection.set(std::nullopt);
    if (!state.sidebarVisible.get() && show) {
        show();
    }
    focusChanged(state, true);
}

void SidebarModel::focusChanged(AppState& state, bool focused) {
    if (state.searchFocused.get() != focused) {
        state.searchFocused.set(focused);
    }
}

} // namespace tamsel::app
