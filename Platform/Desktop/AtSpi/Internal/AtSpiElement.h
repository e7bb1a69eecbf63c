#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Accessibility/AccessibleElement.h"

typedef struct _AtspiAccessible AtspiAccessible;

namespace platform::atspi_internal {

// One accessible object of the accessibility bus. Text offsets of AT-SPI count code points, though Qt
// counts UTF-16 units; the element reads its text once, tells which of the two the application counts
// by the length it reports, and answers in UTF-16 units.
class AtSpiElement final : public AccessibleElement {
public:
    // Takes over one reference to `object`.
    explicit AtSpiElement(AtspiAccessible* object);
    ~AtSpiElement() override;
    AtSpiElement(const AtSpiElement&) = delete;
    AtSpiElement& operator=(const AtSpiElement&) = delete;

    void setMessagingTimeout(std::chrono::milliseconds timeout) override;
    AccessibilityAnswer<AccessibleElementPointer> focusedElement() override;
    AccessibilityAnswer<AccessibleElementPointer> focusedWindow() override;
    void setManualAccessibility(bool enabled) override;
    AccessibilityAnswer<AccessibleRole> role() override;
    AccessibilityAnswer<AccessibleElementPointer> parent() override;
    AccessibilityAnswer<std::vector<AccessibleElementPointer>> children() override;
    AccessibilityAnswer<AccessibleTextRange> selectedTextRange() override;
    AccessibilityAnswer<std::int64_t> numberOfCharacters() override;
    AccessibilityAnswer<std::string> stringForRange(AccessibleTextRange range) override;
    AccessibilityAnswer<std::string> value() override;
    AccessibilityAnswer<bool> isValueSettable() override;
    AccessibilityAnswer<std::string> document() override;
    bool isSameElement(const AccessibleElement& other) const override;

private:
    // The whole text, read on first use; the error when it cannot be.
    AccessibilityAnswer<std::string> text();
    // The UTF-16 offset of one of the application's text offsets; nullopt past the end of the text.
    std::optional<std::int64_t> utf16Offset(std::string_view text, std::int64_t offset) const;

    AtspiAccessible* object_;
    std::chrono::milliseconds timeout_{1000};
    std::optional<AccessibilityAnswer<std::string>> text_;
    bool offsetsInUtf16_ = false;
};

} // namespace platform::atspi_internal
