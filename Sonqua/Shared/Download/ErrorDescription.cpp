/*
 * Turns a stored exception into display text by rethrowing it locally, so even a null pointer
 * yields a sentence.
 */
#include "Sonqua/Shared/Download/ErrorDescription.h"

namespace sonqua {

std::string localizedDescription(const std::exception_ptr& error) {
    if (!error) {
        return "No error.";
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "An unknown error occurred.";
    }
}

} // namespace sonqua
