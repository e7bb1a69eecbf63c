#pragma once

#include <vector>

#include "Platform/Foundation/PermissionPanes.h"

namespace platform {

// Records every pane it is asked to open, in order.
class FakePermissionPanes final : public PermissionPanes {
public:
    void open(Pane pane) override { opened_.push_back(pane); }

    const std::vector<Pane>& opened() const { return opened_; }

private:
    std::vector<Pane> opened_;
};

} // namespace platform
