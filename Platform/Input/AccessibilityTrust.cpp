#include "Platform/Input/AccessibilityTrust.h"

#include "Platform/Foundation/ProviderSlot.h"

namespace platform {
namespace {

// A process without a desktop back end cannot reach the keyboard.
class Untrusted final : public AccessibilityTrust {
public:
    bool isTrusted() override { return false; }
};

ProviderSlot<AccessibilityTrust>& trustSlot() {
    static ProviderSlot<AccessibilityTrust> slot(std::make_shared<Untrusted>());
    return slot;
}

} // namespace

std::shared_ptr<AccessibilityTrust> AccessibilityTrust::installed() {
    return trustSlot().current();
}

void AccessibilityTrust::install(std::shared_ptr<AccessibilityTrust> trust) {
    trustSlot().install(std::move(trust));
}

} // namespace platform
