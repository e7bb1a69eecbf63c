#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Accessibility/AccessibleElement.h"
#include "Platform/Desktop/AtSpi/Internal/AtSpiSession.h"

typedef struct _AtspiAccessible AtspiAccessible;

namespace platform::atspi_internal {

// One accessible object of the accessibility bus. Text offsets of AT-SPI count code points, though Qt
// counts UTF-16 units; the element reads its text once, tells which of the two the application counts
// by the length it reports, and answers in UTF-16 units.
//
// Every request runs on the session's thread and ends by the deadline of the read the element belongs
// to (the elements found from one application element share it); past it, requests fail at once.
class AtSpiElement final : public AccessibleElement {
public:
    // Takes over one reference to `object`. On the session's thread only.
    AtSpiElement(AtspiAccessible* object, Deadline readDeadline);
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
    // Runs `request` on the session's thread within the read's deadline; a failure when it did not end
    // in time.
    template <class Value>
    AccessibilityAnswer<Value> ask(std::function<AccessibilityAnswer<Value>(AtspiAccessible*)> request);

    // The whole text, read on first use; the error when it cannot be.
    AccessibilityAnswer<std::string> text();
    // The UTF-16 offset of one of the application's text offsets; nullopt past the end of the text.
    std::optional<std::int64_t> utf16Offset(std::string_view text, std::int64_t offset) const;

    AtspiAccessible* object_;
    Deadline readDeadline_;
    // Which application and object it is, read once: comparing them asks nothing.
    std::string busName_;
    std::string path_;
    std::chrono::milliseconds timeout_{1000};
    std::optional<AccessibilityAnswer<std::string>> text_;
    bool offsetsInUtf16_ = false;
};

} // namespace platform::atspi_internal
