#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Net/LinkOpener.h"

namespace platform {

// Records every link it is asked to open and hands on, like the real one, only those `opens` accepts;
// told that no application is there, it hands on nothing and answers false.
class FakeLinkOpener final : public LinkOpener {
public:
    bool open(const std::string& link) override;

    void setNoApplication(bool none) { noApplication_ = none; }
    // Every link asked for, in order.
    const std::vector<std::string>& asked() const { return asked_; }
    // The links handed on to an application, in order.
    const std::vector<std::string>& opened() const { return opened_; }

private:
    bool noApplication_ = false;
    std::vector<std::string> asked_;
    std::vector<std::string> opened_;
};

} // namespace platform
