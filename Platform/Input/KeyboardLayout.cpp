/*
 * Holds the process-wide keyboard layout in a slot that starts with one typing nothing, so callers
 * can ask for a character before the app installs a real one.
 */
#include "Platform/Input/KeyboardLayout.h"

#include "Platform/Foundation/ProviderSlot.h"

namespace platform {
namespace {

class NoLayout final : public KeyboardLayout {
public:
    std::optional<std::string> character(std::int64_t) override { return std::nullopt; }
};

ProviderSlot<KeyboardLayout>& layoutSlot() {
    // Built on first use, whichever of the two callers comes first.
    static ProviderSlot<KeyboardLayout> slot(std::make_shared<NoLayout>());
    return slot;
}

} // namespace

std::shared_ptr<KeyboardLayout> KeyboardLayout::installed() {
    return layoutSlot().current();
}

void KeyboardLayout::install(std::shared_ptr<KeyboardLayout> layout) {
    layoutSlot().install(std::move(layout));
}

} // namespace platform
