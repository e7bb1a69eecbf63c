/*
 * Holds the process-wide source of the secure input state, starting with a stand-alone one that
 * reports it off and without a holder. Callers fetch the current source through installed(), so a
 * pointer they keep does not follow a later install.
 */
#include "Platform/Input/SecureEventInput.h"

#include "Platform/Foundation/ProviderSlot.h"

namespace platform {
namespace {

class NoSecureEventInput final : public SecureEventInput {
public:
    bool isEnabled() override { return false; }
    std::optional<std::int64_t> holderProcessIdentifier() override { return std::nullopt; }
};

ProviderSlot<SecureEventInput>& secureEventInputSlot() {
    static ProviderSlot<SecureEventInput> slot(std::make_shared<NoSecureEventInput>());
    return slot;
}

} // namespace

std::shared_ptr<SecureEventInput> SecureEventInput::installed() {
    return secureEventInputSlot().current();
}

void SecureEventInput::install(std::shared_ptr<SecureEventInput> input) {
    secureEventInputSlot().install(std::move(input));
}

} // namespace platform
