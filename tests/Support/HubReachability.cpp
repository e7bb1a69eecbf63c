/*
 * Sorts a download's failure by exception type, looking through wrapped errors to their cause.
 */
#include "tests/Support/HubReachability.h"

#include <variant>

#include "Platform/Net/TransportError.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Download/HTTPStatusError.h"

namespace tamsel::testing {

bool hubUnreachable(const std::exception_ptr& error) {
    try {
        // Rethrowing is how the type behind the pointer is found; the pointer must not be null.
        std::rethrow_exception(error);
    } catch (const sonqua::DownloadError& failure) {
        const auto* failed = std::get_if<sonqua::DownloadError::DownloadFailed>(&failure.value());
        // A wrapper without a cause counts as reachable, and the check keeps null out of the
        // recursive call.
        return failed && failed->underlying && hubUnreachable(failed->underlying);
    } catch (const sonqua::HTTPStatusError& status) {
        return status.statusCode() == 403 || status.statusCode() == 404;
    } catch (const platform::TransportError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace tamsel::testing
