/*
 * In-memory fakes of the running applications, the clipboard, the synthetic keyboard and secure
 * input, which a test sets up on one side while the code under test uses them on the other. Each
 * object guards its state with its own mutex, and lists come back as copies, so a result is a
 * snapshot that later calls do not change. The fakes are not wired to each other: a typed chord
 * takes the clipboard's contents only if the test's receiver calls take().
 */
#include "Platform/Testing/FakeDeliveryServices.h"

namespace platform {

std::optional<RunningApplication> FakeRunningApplications::frontmost() {
    std::lock_guard lock(mutex_);
    return frontmost_;
}

std::optional<RunningApplication> FakeRunningApplications::application(std::int64_t processIdentifier) {
    std::lock_guard lock(mutex_);
    const auto found = applications_.find(processIdentifier);
    if (found == applications_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void FakeRunningApplications::setFrontmost(std::optional<RunningApplication> application) {
    std::lock_guard lock(mutex_);
    frontmost_ = std::move(application);
}

void FakeRunningApplications::add(RunningApplication application) {
    std::lock_guard lock(mutex_);
    // Adding a process identifier again replaces its entry; frontmost_ is left as it was.
    applications_[application.processIdentifier] = std::move(application);
}

bool FakeRunningApplications::isTerminated(const RunningApplication& application) {
    std::lock_guard lock(mutex_);
    return terminated_.contains(application.processIdentifier);
}

void FakeRunningApplications::activate(const RunningApplication& application) {
    std::lock_guard lock(mutex_);
    // Recorded before the check, so ignored requests and requests for a terminated application
    // also show up in activated().
    activated_.push_back(application);
    if (!activationIgnored_ && !terminated_.contains(application.processIdentifier)) {
        frontmost_ = application;
    }
}

void FakeRunningApplications::terminate(std::int64_t processIdentifier) {
    std::lock_guard lock(mutex_);
    // Remembered separately because the entry is erased next: isTerminated() is true only for
    // identifiers ended here, not for ones that were never added.
    terminated_.insert(processIdentifier);
    applications_.erase(processIdentifier);
    if (frontmost_ && frontmost_->processIdentifier == processIdentifier) {
        frontmost_.reset();
    }
}

void FakeRunningApplications::setActivationIgnored(bool ignored) {
    std::lock_guard lock(mutex_);
    activationIgnored_ = ignored;
}

std::vector<RunningApplication> FakeRunningApplications::activated() {
    std::lock_guard lock(mutex_);
    return activated_;
}

std::vector<PasteboardItem> FakePasteboard::items() {
    std::lock_guard lock(mutex_);
    return items_;
}

void FakePasteboard::write(const std::vector<PasteboardItem>& items) {
    std::lock_guard lock(mutex_);
    items_ = items;
    ++changeCount_;
    ++writes_;
}

std::int64_t FakePasteboard::changeCount() {
    std::lock_guard lock(mutex_);
    return changeCount_;
}

int FakePasteboard::writeCount() {
    std::lock_guard lock(mutex_);
    return writes_;
}

std::optional<bool> FakePasteboard::textTaken(std::int64_t changeCount) {
    std::lock_guard lock(mutex_);
    if (!tellsTakes_) {
        return std::nullopt;
    }
    // Taking newer contents counts for older ones too. After two writes and a take(), latestTaken_
    // is 2, so 1 and 2 answer true and 3 answers false until a third write is taken. Before the
    // first take it is -1, so even count 0 answers false.
    return latestTaken_ >= changeCount;
}

void FakePasteboard::setTellsTakes(bool tells) {
    std::lock_guard lock(mutex_);
    tellsTakes_ = tells;
}

std::vector<PasteboardItem> FakePasteboard::take() {
    std::lock_guard lock(mutex_);
    latestTaken_ = changeCount_;
    return items_;
}

void FakeSyntheticKeyboard::type(const KeysymChord& chord) {
    std::function<void(const KeysymChord&)> receiver;
    {
        std::lock_guard lock(mutex_);
        typed_.push_back(chord);
        // Copied so it can be called after the lock is released: the mutex is not recursive, and
        // the receiver may call typed() or setReceiver() on this keyboard.
        receiver = receiver_;
    }
    if (receiver) {
        receiver(chord);
    }
}

void FakeSyntheticKeyboard::setReceiver(std::function<void(const KeysymChord&)> receiver) {
    std::lock_guard lock(mutex_);
    receiver_ = std::move(receiver);
}

std::string FakeSyntheticKeyboard::unavailableReason() {
    // Independent of isAvailable(): setting a reason does not make the keyboard unavailable.
    std::lock_guard lock(mutex_);
    return unavailableReason_;
}

void FakeSyntheticKeyboard::setUnavailableReason(std::string reason) {
    std::lock_guard lock(mutex_);
    unavailableReason_ = std::move(reason);
}

std::vector<KeysymChord> FakeSyntheticKeyboard::typed() {
    std::lock_guard lock(mutex_);
    return typed_;
}

bool FakeSecureEventInput::isEnabled() {
    std::lock_guard lock(mutex_);
    return enabled_;
}

std::optional<std::int64_t> FakeSecureEventInput::holderProcessIdentifier() {
    std::lock_guard lock(mutex_);
    return holder_;
}

void FakeSecureEventInput::set(bool enabled, std::optional<std::int64_t> holder) {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
    holder_ = holder;
}

} // namespace platform
