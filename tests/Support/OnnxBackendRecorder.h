#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/ML/ModelBackendRegistry.h"

namespace tamsel::testing {

// While it exists, every model loaded on the ONNX back end is recorded at the back end itself: the threads
// its session was made with, and the last axis of each input of every prediction. Bundles are named by their
// folder's name ("Encoder.mlmodelc"). Models loaded before it are not seen; models loaded while it exists
// keep working after it is gone.
class OnnxBackendRecorder {
public:
    OnnxBackendRecorder();
    ~OnnxBackendRecorder();
    OnnxBackendRecorder(const OnnxBackendRecorder&) = delete;
    OnnxBackendRecorder& operator=(const OnnxBackendRecorder&) = delete;

    // The thread count of each session made for `bundle`, in load order.
    std::vector<int> sessionThreads(const std::string& bundle) const;
    // The last axis of `input` in each prediction of `bundle`, in order.
    std::vector<std::size_t> inputTimeAxes(const std::string& bundle, const std::string& input) const;

    // What the recorded back ends write into.
    struct Shared;

private:
    platform::ModelBackendFactory onnx_;
    std::shared_ptr<Shared> shared_;
};

} // namespace tamsel::testing
