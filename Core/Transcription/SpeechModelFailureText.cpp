/*
 * Sorts a stored exception by rethrowing it and catching by type, then builds the text from that;
 * a full disk is tested first, so it wins over a download failure.
 */
#include "Core/Transcription/SpeechModelFailureText.h"

#include "Core/Store/DiskFull.h"
#include "Platform/Net/HTTPSession.h"
#include "Platform/Net/TransportError.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/Download/HTTPStatusError.h"

namespace tamsel {

namespace {

// Whether the error is one of the model download's: the hub's answers and the network's failures.
bool isDownloadFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const sonqua::DownloadError&) {
        return true;
    } catch (const sonqua::HTTPStatusError&) {
        return true;
    } catch (const platform::TransportError& transport) {
        // A cancelled transfer says nothing about the network, so its description stands without
        // the advice to check the connection.
        return transport.kind() != platform::TransportError::Kind::cancelled;
    } catch (const platform::NetworkOfflineError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

std::string SpeechModelFailureText::of(const std::exception_ptr& error) {
    if (error && isDiskFull(error)) {
        return diskFull;
    }
    const std::string description = sonqua::localizedDescription(error);
    // Null must stop here: rethrowing a null exception_ptr in the helper is undefined behaviour.
    if (!error || !isDownloadFailure(error)) {
        return description;
    }
    return notDownloaded + description + whatToDo;
}

} // namespace tamsel
