/*
 * Keeps the process-wide provider in one slot, which starts with an implementation that finds no
 * application, so callers need no set-up first.
 */
#include "Platform/Accessibility/Accessibility.h"

#include "Platform/Foundation/ProviderSlot.h"

namespace platform {
namespace {

class NoAccessibility final : public Accessibility {
public:
    AccessibleElementPointer applicationElement(std::int64_t) override { return nullptr; }
};

// Built on first use, so it is ready even for a call made during static initialisation.
ProviderSlot<Accessibility>& accessibilitySlot() {
    static ProviderSlot<Accessibility> slot(std::make_shared<NoAccessibility>());
    return slot;
}

} // namespace

std::shared_ptr<Accessibility> Accessibility::installed() {
    return accessibilitySlot().current();
}

void Accessibility::install(std::shared_ptr<Accessibility> accessibility) {
    accessibilitySlot().install(std::move(accessibility));
}

} // namespace platform
