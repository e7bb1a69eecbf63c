/*
 * Gathers the installed platform services into one value, the default for capture and isGone; a
 * caller can pass other services instead.
 */
#include "Core/Dictation/Destination/DestinationReaderServices.h"

#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Input/AccessibilityTrust.h"
#include "Platform/Input/SecureEventInput.h"

namespace tamsel::DestinationReader {

Services Services::installed() {
    // Fills the fields in their declared order, so both lists must change together.
    return {platform::AccessibilityTrust::installed(), platform::RunningApplications::installed(),
            platform::Accessibility::installed(), platform::SecureEventInput::installed(),
            platform::ContinuousClock::shared()};
}

} // namespace tamsel::DestinationReader
