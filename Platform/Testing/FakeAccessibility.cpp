#include "Platform/Testing/FakeAccessibility.h"

#include "Platform/Testing/ManualClock.h"
#include "Platform/Text/Utf16.h"

namespace platform {
namespace {

template <class Value>
AccessibilityAnswer<Value> answer(std::optional<Value> value, AccessibilityError missing) {
    if (!value) {
        return AccessibilityAnswer<Value>::failed(missing);
    }
    return {std::move(value), AccessibilityError::none};
}

} // namespace

std::shared_ptr<FakeAccessibleElement> FakeAccessibleElement::make(std::optional<AccessibleRole> role) {
    auto element = std::shared_ptr<FakeAccessibleElement>(new FakeAccessibleElement());
    element->elementRole = role;
    return element;
}

std::shared_ptr<FakeAccessibleElement>
FakeAccessibleElement::add(std::shared_ptr<FakeAccessibleElement> child) {
    child->parent_ = weak_from_this();
    children_.push_back(child);
    return child;
}

std::shared_ptr<FakeAccessibleElement>
FakeAccessibleElement::adoptUnlisted(std::shared_ptr<FakeAccessibleElement> child) {
    child->parent_ = weak_from_this();
    return child;
}

void FakeAccessibleElement::request() {
    ++requests;
    if (clock != nullptr && requestCost.count() > 0) {
        clock->advance(requestCost);
    }
}

void FakeAccessibleElement::setMessagingTimeout(std::chrono::milliseconds timeout) {
    messagingTimeout = timeout;
}

AccessibilityAnswer<AccessibleElementPointer> FakeAccessibleElement::focusedElement() {
    request();
    return answer(focus ? std::optional(focus) : std::nullopt, focusError);
}

AccessibilityAnswer<AccessibleElementPointer> FakeAccessibleElement::focusedWindow() {
    request();
    return answer(window ? std::optional(window) : std::nullopt, AccessibilityError::noValue);
}

void FakeAccessibleElement::setManualAccessibility(bool enabled) {
    request();
    ++manualAccessibilityRequests;
    if (enabled && focusOnceManual) {
        focus = focusOnceManual;
    }
}

AccessibilityAnswer<AccessibleRole> FakeAccessibleElement::role() {
    request();
    return answer(elementRole, AccessibilityError::failure);
}

AccessibilityAnswer<AccessibleElementPointer> FakeAccessibleElement::parent() {
    request();
    const auto parent = parent_.lock();
    return answer(parent ? std::optional<AccessibleElementPointer>(parent) : std::nullopt,
                  AccessibilityError::noValue);
}

AccessibilityAnswer<std::vector<AccessibleElementPointer>> FakeAccessibleElement::children() {
    request();
    return {std::vector<AccessibleElementPointer>(children_.begin(), children_.end()),
            AccessibilityError::none};
}

AccessibilityAnswer<AccessibleTextRange> FakeAccessibleElement::selectedTextRange() {
    request();
    return answer(selection, selectionError);
}

AccessibilityAnswer<std::int64_t> FakeAccessibleElement::numberOfCharacters() {
    request();
    return answer(text ? std::optional(static_cast<std::int64_t>(utf16Length(*text))) : std::nullopt,
                  AccessibilityError::attributeUnsupported);
}

AccessibilityAnswer<std::string> FakeAccessibleElement::stringForRange(AccessibleTextRange range) {
    request();
    if (!text || !answersRangeQueries || range.location < 0 || range.length < 0) {
        return AccessibilityAnswer<std::string>::failed(AccessibilityError::failure);
    }
    return answer(
        utf16Slice(*text, static_cast<std::size_t>(range.location), static_cast<std::size_t>(range.length)),
        AccessibilityError::failure);
}

AccessibilityAnswer<std::string> FakeAccessibleElement::value() {
    request();
    return answer(text, AccessibilityError::noValue);
}

AccessibilityAnswer<bool> FakeAccessibleElement::isValueSettable() {
    request();
    return answer(settable, AccessibilityError::attributeUnsupported);
}

AccessibilityAnswer<std::string> FakeAccessibleElement::document() {
    request();
    return answer(documentURL, AccessibilityError::noValue);
}

int FakeAccessibleElement::treeRequests() const {
    int total = requests;
    for (const auto& child : children_) {
        total += child->treeRequests();
    }
    return total;
}

AccessibleElementPointer FakeAccessibility::applicationElement(std::int64_t processIdentifier) {
    std::lock_guard lock(mutex_);
    const auto found = applications_.find(processIdentifier);
    return found == applications_.end() ? nullptr : found->second;
}

void FakeAccessibility::setApplication(std::int64_t processIdentifier, AccessibleElementPointer element) {
    std::lock_guard lock(mutex_);
    applications_[processIdentifier] = std::move(element);
}

} // namespace platform
