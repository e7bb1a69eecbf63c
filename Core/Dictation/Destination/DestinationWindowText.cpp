/*
 * Collects text near the cursor from the focused window. Checks on trust, secure input, the
 * application and the site come first, then the focused element's own text, then a climb towards
 * the window that reads the siblings before each element on the way. A WindowWalk holds the
 * pieces, nearest first, along with the shared limits on text, elements and time. The limits only
 * stop the collecting; joinNearest does the exact cut at the end.
 */
#include "Core/Dictation/Destination/DestinationWindowText.h"

#include <algorithm>
#include <chrono>

#include "Core/Dictation/Destination/DestinationReaderText.h"
#include "Core/Dictation/Destination/Internal/DestinationApplications.h"
#include "Core/Dictation/Destination/Internal/ElementText.h"
#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Input/AccessibilityTrust.h"
#include "Platform/Input/SecureEventInput.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Trimming.h"
#include "Platform/Text/Utf16.h"

namespace tamsel::DestinationReader {
namespace {

using platform::AccessibleElement;
using platform::AccessibleElementPointer;
using platform::AccessibleRole;

// In UTF-16 units. The two limits and the walk time apply together, and the walk ends at whichever
// is reached first.
constexpr std::int64_t windowTextLimit = 2000;
constexpr std::int64_t visitLimit = 1500;
constexpr std::chrono::milliseconds walkTime{80};

// The pieces of text collected so far and what the walk may still spend: text, elements and time.
class WindowWalk {
public:
    // The time runs from construction, not from the first element visited.
    explicit WindowWalk(platform::Clock& clock) : clock_(clock), deadline_(clock.now() + walkTime) {}

    bool timeIsUp() const { return clock_.now() >= deadline_; }
    // Room for more: the climb goes on while neither text nor elements passed their limit.
    bool hasRoom() const { return size_ < windowTextLimit && visited_ < visitLimit; }

    // Keeps text that holds at least one letter or digit, trimmed.
    void add(const std::optional<std::string>& text) {
        if (!text) {
            return;
        }
        const std::string_view trimmed = platform::trimmingWhitespace(*text);
        const std::vector<char32_t> scalars = platform::codePoints(trimmed);
        // Drops pieces made only of symbols, such as separators or bullets.
        if (std::ranges::none_of(scalars, platform::isAlphanumeric)) {
            return;
        }
        pieces_.emplace_back(trimmed);
        // The extra 1 stands for the newline between pieces: "ok" counts 3. A large piece may
        // carry the sum past the limit, which joinNearest evens out.
        size_ += static_cast<std::int64_t>(platform::utf16Length(trimmed)) + 1;
    }

    // Depth first, last child first: the text nearest before the cursor comes first.
    void visit(AccessibleElement& element) {
        // The deadline is tested between requests, so one already under way can still run past it.
        if (!hasRoom() || timeIsUp()) {
            return;
        }
        ++visited_;
        element.setMessagingTimeout(destination_internal::messagingTimeout);
        const auto role = element.role();
        // An element without a readable role is skipped with everything below it, and a secure
        // field's value is never requested.
        if (!role.value || *role.value == AccessibleRole::secureTextField) {
            return;
        }
        switch (*role.value) {
        case AccessibleRole::staticText:
            add(element.value().value);
            // Text elements end the descent; their children are not visited.
            return;
        case AccessibleRole::textArea:
        case AccessibleRole::textField:
            // The empty range at the count acts as a cursor at the end of the field, so its tail
            // is read. With 5000 characters and size_ at 1500, up to 500 before the end are asked
            // for.
            if (const auto count = element.numberOfCharacters(); count.value && *count.value > 0) {
                add(destination_internal::textBeforeCursor(
                    element, {*count.value, 0}, std::max<std::int64_t>(windowTextLimit - size_, 1)));
            }
            return;
        default:
            break;
        }
        const auto children = element.children();
        if (!children.value) {
            return;
        }
        for (auto child = children.value->rbegin(); child != children.value->rend(); ++child) {
            if (!hasRoom() || timeIsUp()) {
                return;
            }
            if (*child) {
                visit(**child);
            }
        }
    }

    // From the focused element up to its window: at each level the siblings before the way up.
    void climb(AccessibleElementPointer current) {
        // Climbing adds nothing to visited_, only visit does, so it is the deadline that ends a
        // long chain of parents without text.
        while (hasRoom()) {
            if (timeIsUp()) {
                return;
            }
            const auto parent = current->parent();
            if (!parent.value || !*parent.value || timeIsUp()) {
                return;
            }
            AccessibleElement& parentElement = **parent.value;
            parentElement.setMessagingTimeout(destination_internal::messagingTimeout);
            const auto role = parentElement.role();
            const auto children = parentElement.children();
            // Stops before reading siblings, since at this level they would be the application's
            // other windows and menus.
            if (role.value == AccessibleRole::application) {
                return;
            }
            if (children.value) {
                const auto& siblings = *children.value;
                // Compared by isSameElement because the same element may come back behind a
                // different pointer.
                const auto here =
                    std::ranges::find_if(siblings, [&current](const AccessibleElementPointer& sibling) {
                        return sibling && sibling->isSameElement(*current);
                    });
                // An element its parent does not list has no siblings to read.
                const auto nearest =
                    here == siblings.end() ? siblings.rend() : std::make_reverse_iterator(here);
                for (auto sibling = nearest; sibling != siblings.rend(); ++sibling) {
                    if (!hasRoom() || timeIsUp()) {
                        break;
                    }
                    visit(**sibling);
                }
            }
            // Tested after the siblings, so the top level's own content is still read. Ending at
            // the web area keeps the browser's own controls around the page out.
            if (role.value == AccessibleRole::window || role.value == AccessibleRole::webArea) {
                return;
            }
            current = *parent.value;
        }
    }

    // Relies on pieces_ being nearest first, the order that the focused element, the climb and the
    // backward visits add them in.
    std::optional<std::string> joined() const { return joinNearest(pieces_, windowTextLimit); }

private:
    platform::Clock& clock_;
    platform::Clock::TimePoint deadline_;
    std::vector<std::string> pieces_;
    std::int64_t size_ = 0;
    std::int64_t visited_ = 0;
};

// Password managers and password sites keep their text to themselves.
bool mayRead(const std::optional<std::string>& domain,
             const std::optional<platform::RunningApplication>& frontmost) {
    // An application that cannot be identified is refused as well.
    if (!frontmost || !frontmost->bundleID ||
        destination_internal::passwordManagers().contains(*frontmost->bundleID)) {
        return false;
    }
    return !destination_internal::isPasswordDomain(withoutLeadingWWW(domain.value_or("")));
}

} // namespace

std::optional<std::string> windowText(const std::optional<std::string>& domain, const Services& services) {
    // Tested before anything else is asked, so nothing is read while secure input is on.
    if (!services.trust->isTrusted() || services.secureInput->isEnabled()) {
        return std::nullopt;
    }
    // Read anew rather than taken from an earlier capture, while the domain is the one the caller
    // passes.
    const std::optional<platform::RunningApplication> frontmost = services.applications->frontmost();
    if (!mayRead(domain, frontmost)) {
        return std::nullopt;
    }
    // Made before the application is asked, so the first requests count against the 80 ms too.
    WindowWalk walk(*services.clock);
    const AccessibleElementPointer application =
        services.accessibility->applicationElement(frontmost->processIdentifier);
    if (!application) {
        return std::nullopt;
    }
    application->setMessagingTimeout(destination_internal::messagingTimeout);
    const auto focused = application->focusedElement();
    if (!focused.value || !*focused.value) {
        return std::nullopt;
    }
    AccessibleElement& element = **focused.value;
    element.setMessagingTimeout(destination_internal::messagingTimeout);
    const auto role = element.role();
    if (!role.value || *role.value == AccessibleRole::secureTextField) {
        return std::nullopt;
    }
    if (const auto range = destination_internal::selectedRange(element); range.value) {
        // Added first because it is the nearest text. If it brings 2000 units after trimming,
        // size_ becomes 2001 and the climb ends at once; without a readable range the climb still
        // runs.
        walk.add(destination_internal::textBeforeCursor(element, *range.value, windowTextLimit));
    }
    walk.climb(*focused.value);
    return walk.joined();
}

} // namespace tamsel::DestinationReader
