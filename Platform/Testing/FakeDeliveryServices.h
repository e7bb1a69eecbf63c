#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Input/SecureEventInput.h"
#include "Platform/Input/SyntheticKeyboard.h"

namespace platform {

// The applications a test says run, which one is frontmost, and which have quit. Activating one brings
// it to the front unless the test says the desktop ignores such requests.
class FakeRunningApplications final : public RunningApplications {
public:
    std::optional<RunningApplication> frontmost() override;
    std::optional<RunningApplication> application(std::int64_t processIdentifier) override;
    bool isTerminated(const RunningApplication& application) override;
    void activate(const RunningApplication& application) override;

    void setFrontmost(std::optional<RunningApplication> application);
    void add(RunningApplication application);
    // The process quits.
    void terminate(std::int64_t processIdentifier);
    void setActivationIgnored(bool ignored);
    // Every application asked to activate, in order.
    std::vector<RunningApplication> activated();

private:
    std::mutex mutex_;
    std::optional<RunningApplication> frontmost_;
    std::map<std::int64_t, RunningApplication> applications_;
    std::set<std::int64_t> terminated_;
    bool activationIgnored_ = false;
    std::vector<RunningApplication> activated_;
};

// A clipboard of the test's own; writes of other programs are made with write() too. It cannot tell who
// took its text unless the test says it can.
class FakePasteboard final : public Pasteboard {
public:
    std::vector<PasteboardItem> items() override;
    void write(const std::vector<PasteboardItem>& items) override;
    std::int64_t changeCount() override;
    std::optional<bool> textTaken(std::int64_t changeCount) override;

    int writeCount();
    void setTellsTakes(bool tells);
    // The application in front takes the contents, as its paste does.
    std::vector<PasteboardItem> take();

private:
    std::mutex mutex_;
    std::vector<PasteboardItem> items_;
    std::int64_t changeCount_ = 0;
    int writes_ = 0;
    bool tellsTakes_ = false;
    // The change count of the latest contents taken.
    std::int64_t latestTaken_ = -1;
};

// Records the keystrokes it is asked to type.
class FakeSyntheticKeyboard final : public SyntheticKeyboard {
public:
    bool isAvailable() override { return available_; }
    void type(const KeysymChord& chord) override;

    void setAvailable(bool available) { available_ = available; }
    std::string unavailableReason() override;
    void setUnavailableReason(std::string reason);
    std::vector<KeysymChord> typed();
    // Called after each keystroke is recorded, as the focused application would take it.
    void setReceiver(std::function<void(const KeysymChord&)> receiver);

private:
    std::atomic<bool> available_ = true;
    std::mutex mutex_;
    std::string unavailableReason_;
    std::vector<KeysymChord> typed_;
    std::function<void(const KeysymChord&)> receiver_;
};

// Secure input as the test sets it.
class FakeSecureEventInput final : public SecureEventInput {
public:
    bool isEnabled() override;
    std::optional<std::int64_t> holderProcessIdentifier() override;

    void set(bool enabled, std::optional<std::int64_t> holder);

private:
    std::mutex mutex_;
    bool enabled_ = false;
    std::optional<std::int64_t> holder_;
};

} // namespace platform
