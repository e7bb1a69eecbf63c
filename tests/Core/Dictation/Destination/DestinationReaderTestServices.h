#pragma once

#include <memory>
#include <string>

#include "Core/Dictation/Destination/DestinationReader.h"
#include "Platform/Testing/FakeAccessibility.h"
#include "Platform/Testing/FakeDeliveryServices.h"
#include "Platform/Testing/FakeInputServices.h"
#include "Platform/Testing/ManualClock.h"

namespace tamsel::testing {

// The reader's services as fakes, with one frontmost application whose element the test builds.
struct ReaderFakes {
    std::shared_ptr<platform::FakeAccessibilityTrust> trust =
        std::make_shared<platform::FakeAccessibilityTrust>();
    std::shared_ptr<platform::FakeRunningApplications> applications =
        std::make_shared<platform::FakeRunningApplications>();
    std::shared_ptr<platform::FakeAccessibility> accessibility =
        std::make_shared<platform::FakeAccessibility>();
    std::shared_ptr<platform::FakeSecureEventInput> secureInput =
        std::make_shared<platform::FakeSecureEventInput>();
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();

    // Makes `bundleID` frontmost with a new application element for process `pid`.
    std::shared_ptr<platform::FakeAccessibleElement> frontmost(const std::string& bundleID,
                                                               std::int64_t pid) {
        applications->setFrontmost(platform::RunningApplication{bundleID, pid, std::nullopt, std::nullopt});
        auto application = platform::FakeAccessibleElement::make(platform::AccessibleRole::application);
        accessibility->setApplication(pid, application);
        return application;
    }

    DestinationReader::Services services() const {
        return {trust, applications, accessibility, secureInput, clock};
    }
};

// A text field holding `text` with the caret at UTF-16 offset `caret`, focused in `application`.
inline std::shared_ptr<platform::FakeAccessibleElement>
focusedField(platform::FakeAccessibleElement& application, std::string text, std::int64_t caret,
             std::int64_t selected = 0) {
    auto field = platform::FakeAccessibleElement::make(platform::AccessibleRole::textField);
    field->text = std::move(text);
    field->selection = platform::AccessibleTextRange{caret, selected};
    field->settable = true;
    application.focus = field;
    return field;
}

} // namespace tamsel::testing
