/*
 * Holds the process-wide check for chords taken by other programs, starting with one that finds
 * none taken. The slot is a function-local static, built on first use, so it works whatever the
 * order of static initialization.
 */
#include "Platform/Input/SystemShortcuts.h"

#include "Platform/Foundation/ProviderSlot.h"

namespace platform {
namespace {

class NoSystemShortcuts final : public SystemShortcuts {
public:
    bool isTaken(const KeyChord&) override { return false; }
};

ProviderSlot<SystemShortcuts>& systemShortcutsSlot() {
    static ProviderSlot<SystemShortcuts> slot(std::make_shared<NoSystemShortcuts>());
    return slot;
}

} // namespace

std::shared_ptr<SystemShortcuts> SystemShortcuts::installed() {
    return systemShortcutsSlot().current();
}

void SystemShortcuts::install(std::shared_ptr<SystemShortcuts> shortcuts) {
    systemShortcutsSlot().install(std::move(shortcuts));
}

} // namespace platform
