#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Why an accessibility request brought no value back.
enum class AccessibilityError {
    none,
    // The element has the attribute but no value for it now (no focused element, nothing selected).
    noValue,
    // The element does not offer the attribute at all (no text interface).
    attributeUnsupported,
    // The request failed: the application did not answer in time, the bus is gone, or it refused.
    failure,
};

// The answer to one request: a value, or the reason there is none.
template <class Value> struct AccessibilityAnswer {
    std::optional<Value> value;
    AccessibilityError error = AccessibilityError::none;

    static AccessibilityAnswer failed(AccessibilityError error) { return {std::nullopt, error}; }
};

// What an element is, as far as reading the destination of dictated text goes.
enum class AccessibleRole {
    application,
    window,
    webArea,
    textField,
    textArea,
    staticText,
    // A password field, whose text is never read.
    secureTextField,
    other,
};

// A stretch of an element's text in UTF-16 units.
struct AccessibleTextRange {
    std::int64_t location = 0;
    std::int64_t length = 0;

    friend bool operator==(const AccessibleTextRange&, const AccessibleTextRange&) = default;
};

class AccessibleElement;
using AccessibleElementPointer = std::shared_ptr<AccessibleElement>;

// One element of another application's accessibility tree: the application itself, a window, a field,
// a label. Every request is a round trip to that application, bounded by the element's messaging
// time-out; none throws. Text positions and lengths are UTF-16 units. Use from one thread at a time.
class AccessibleElement {
public:
    virtual ~AccessibleElement() = default;

    // How long each later request on this element waits for the application's answer.
    virtual void setMessagingTimeout(std::chrono::milliseconds timeout) = 0;

    // Of an application: the element with keyboard focus, and its focused window.
    virtual AccessibilityAnswer<AccessibleElementPointer> focusedElement() = 0;
    virtual AccessibilityAnswer<AccessibleElementPointer> focusedWindow() = 0;
    // Asks the application to switch its accessibility on, where applications keep it off until asked.
    virtual void setManualAccessibility(bool enabled) = 0;

    virtual AccessibilityAnswer<AccessibleRole> role() = 0;
    virtual AccessibilityAnswer<AccessibleElementPointer> parent() = 0;
    virtual AccessibilityAnswer<std::vector<AccessibleElementPointer>> children() = 0;

    // Text: the selection (the caret is an empty one), the length, a range, the whole value.
    virtual AccessibilityAnswer<AccessibleTextRange> selectedTextRange() = 0;
    virtual AccessibilityAnswer<std::int64_t> numberOfCharacters() = 0;
    virtual AccessibilityAnswer<std::string> stringForRange(AccessibleTextRange range) = 0;
    virtual AccessibilityAnswer<std::string> value() = 0;
    // Whether the value can be changed: whether the element is editable.
    virtual AccessibilityAnswer<bool> isValueSettable() = 0;

    // Of a window or web area: the URL of the document it shows.
    virtual AccessibilityAnswer<std::string> document() = 0;

    // The same element of the same application.
    virtual bool isSameElement(const AccessibleElement& other) const = 0;
};

} // namespace platform
