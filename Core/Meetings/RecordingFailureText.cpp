/*
 * Turns a caught failure into text for the user, testing for a full disk before falling back to
 * the error's own description.
 */
#include "Core/Meetings/RecordingFailureText.h"

#include "Core/Store/DiskFull.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"

namespace tamsel {

std::string RecordingFailureText::of(const std::exception_ptr& error) {
    return isDiskFull(error) ? diskFull : sonqua::localizedDescription(error);
}

} // namespace tamsel
