/*
 * Fills a Destination from the frontmost application's accessibility tree, and later tells whether
 * that application or window has gone. A capture goes through accessibility trust, the frontmost
 * application and its element in that order; where one is missing it returns what has been filled
 * so far, with the rest at its defaults. The focused element then yields the selection, the text
 * before the cursor and the period hint, while the focused window yields the host for browsers.
 * What outlives a call is a locked set of process ids already asked to switch their accessibility
 * on.
 */
#include "Core/Dictation/Destination/DestinationReader.h"

#include <chrono>
#include <mutex>
#include <set>

#include "Core/Dictation/Destination/Internal/DestinationApplications.h"
#include "Core/Dictation/Destination/Internal/ElementText.h"
#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Input/AccessibilityTrust.h"
#include "Platform/Input/SecureEventInput.h"
#include "Platform/Net/URL.h"

namespace tamsel::DestinationReader {
namespace {

using namespace std::chrono_literals;
using platform::AccessibilityError;
using platform::AccessibleElement;

// The applications whose focused element could not be found once, and that were asked to switch their
// accessibility on since: each only once.
class ManualAccessibilityPids {
public:
    // True the first time a process id is given.
    bool insert(std::int64_t processIdentifier) {
        std::lock_guard lock(mutex_);
        // `second` is true only when the id was not in the set yet. Lookup and insertion are one
        // step under the lock, so of two captures running at once only one gets true.
        return pids_.insert(processIdentifier).second;
    }

private:
    std::mutex mutex_;
    std::set<std::int64_t> pids_;
};

ManualAccessibilityPids& manualAccessibilityPids() {
    // Built on first use and shared by captures on all threads, hence the lock inside.
    static ManualAccessibilityPids pids;
    return pids;
}

std::optional<std::string> documentHost(AccessibleElement& application) {
    const auto window = application.focusedWindow();
    // Two layers: the request may fail, or succeed and hold no window. Either way the host stays
    // unknown.
    if (!window.value || !*window.value) {
        return std::nullopt;
    }
    (*window.value)->setMessagingTimeout(destination_internal::messagingTimeout);
    const auto document = (*window.value)->document();
    if (!document.value) {
        return std::nullopt;
    }
    const std::optional<platform::URL> url = platform::URL::fromString(*document.value);
    if (!url) {
        return std::nullopt;
    }
    const std::optional<std::string_view> host = url->host();
    if (!host || host->empty()) {
        return std::nullopt;
    }
    return std::string(*host);
}

// The focused element's cursor, selection and the text around them.
void readFocusedElement(AccessibleElement& element, Destination& destination) {
    element.setMessagingTimeout(destination_internal::messagingTimeout);
    const auto range = destination_internal::selectedRange(element);
    if (range.value) {
        destination.textBeforeCursor =
            destination_internal::textBeforeCursor(element, *range.value, textBeforeCursorLimit);
        destination.cursorOffset = range.value->location;
        destination.hasSelection = range.value->length > 0;
        // The period hint is worked out for a bare cursor only. With a selection it keeps its
        // default of true, and DestinationRules::apply leaves the period alone then anyway.
        if (range.value->length == 0) {
            const auto after = destination_internal::textAfterSelection(element, *range.value);
            destination.retainFinalPeriod =
                retainPeriod(destination.textBeforeCursor, after ? std::optional(after->text) : std::nullopt,
                             range.value->location, after && after->reachesEnd);
        }
        destination.focus = Destination::Focus::textField;
        return;
    }
    // Only these two errors count as the element having no selection to offer; after another error
    // the focus stays unknown.
    if (range.error == AccessibilityError::noValue ||
        range.error == AccessibilityError::attributeUnsupported) {
        const auto settable = element.isValueSettable();
        // An element whose value can be set may still take text, so its focus stays unknown too.
        if (!settable.value || !*settable.value) {
            destination.focus = Destination::Focus::noTextField;
        }
    }
}

} // namespace

bool isGone(const Destination& destination, const Services& services) {
    const std::optional<platform::RunningApplication>& application = destination.application;
    if (!application || (!application->windowNumber && application->processIdentifier <= 0)) {
        return false;
    }
    return services.applications->isTerminated(*application);
}

bool isBrowser(const std::optional<std::string>& bundleID) {
    return bundleID && destination_internal::browsers().contains(*bundleID);
}

Destination capture(const Services& services) {
    Destination destination;
    if (!services.trust->isTrusted()) {
        return destination;
    }
    const std::optional<platform::RunningApplication> frontmost = services.applications->frontmost();
    if (!frontmost) {
        return destination;
    }
    // Stored before the element is looked up, so that the category and isGone still have their
    // input when no element can be had.
    destination.bundleID = frontmost->bundleID;
    destination.application = frontmost;
    const platform::AccessibleElementPointer application =
        services.accessibility->applicationElement(frontmost->processIdentifier);
    if (!application) {
        return destination;
    }
    application->setMessagingTimeout(destination_internal::messagingTimeout);
    auto focused = application->focusedElement();
    // The id is inserted only after a failed lookup, because && stops before it otherwise. The
    // focused element is requested once more right after the switch.
    if (!focused.value && manualAccessibilityPids().insert(frontmost->processIdentifier)) {
        application->setManualAccessibility(true);
        focused = application->focusedElement();
    }
    const bool browser = isBrowser(destination.bundleID);
    if (focused.value && *focused.value) {
        readFocusedElement(**focused.value, destination);
    } else if (focused.error == AccessibilityError::noValue && !browser) {
        // A browser with no focused element is one that has not put its page on the bus (yet): its
        // field may well be there, so the paste goes ahead and its check tells.
        destination.focus = Destination::Focus::noTextField;
    }
    // Does not depend on the focused element: the host comes from the window's document.
    if (browser) {
        destination.domain = documentHost(*application);
    }
    return destination;
}

} // namespace tamsel::DestinationReader
