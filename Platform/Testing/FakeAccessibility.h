#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Accessibility/AccessibleElement.h"

namespace platform {

class ManualClock;

// An element of a scripted accessibility tree. Its text is UTF-8; lengths and ranges count UTF-16 units
// as a real application's do. What the test leaves unset answers as an application would that lacks it.
// Each request moves the test's clock on by `requestCost`, to try the reader's time limits.
class FakeAccessibleElement final : public AccessibleElement,
                                    public std::enable_shared_from_this<FakeAccessibleElement> {
public:
    static std::shared_ptr<FakeAccessibleElement> make(std::optional<AccessibleRole> role = std::nullopt);

    // Adds a child at the end and makes this element its parent; returns the child.
    std::shared_ptr<FakeAccessibleElement> add(std::shared_ptr<FakeAccessibleElement> child);
    // Makes this element the child's parent without listing it among the children, as a tree caught
    // changing answers.
    std::shared_ptr<FakeAccessibleElement> adoptUnlisted(std::shared_ptr<FakeAccessibleElement> child);

    std::optional<AccessibleRole> elementRole;
    // The field's text; nullopt for an element without text.
    std::optional<std::string> text;
    // Whether range queries are answered; the whole value and the length still are.
    bool answersRangeQueries = true;
    std::optional<AccessibleTextRange> selection;
    // Why the selection cannot be read when it is unset.
    AccessibilityError selectionError = AccessibilityError::attributeUnsupported;
    std::optional<bool> settable;
    std::optional<std::string> documentURL;
    // Of an application: the focused element, or why there is none; the one that appears once manual
    // accessibility is switched on, if any.
    AccessibleElementPointer focus;
    AccessibilityError focusError = AccessibilityError::noValue;
    AccessibleElementPointer focusOnceManual;
    AccessibleElementPointer window;

    // What the reader did.
    int manualAccessibilityRequests = 0;
    int requests = 0;
    std::chrono::milliseconds messagingTimeout{0};

    ManualClock* clock = nullptr;
    std::chrono::milliseconds requestCost{0};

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
    bool isSameElement(const AccessibleElement& other) const override { return &other == this; }

    // Every element of the tree below, this one included, and their requests.
    int treeRequests() const;

private:
    FakeAccessibleElement() = default;
    void request();

    std::weak_ptr<FakeAccessibleElement> parent_;
    std::vector<std::shared_ptr<FakeAccessibleElement>> children_;
};

// Application elements by process id.
class FakeAccessibility final : public Accessibility {
public:
    AccessibleElementPointer applicationElement(std::int64_t processIdentifier) override;
    void setApplication(std::int64_t processIdentifier, AccessibleElementPointer element);

private:
    std::mutex mutex_;
    std::map<std::int64_t, AccessibleElementPointer> applications_;
};

} // namespace platform
