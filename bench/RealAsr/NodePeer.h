#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tamsel::testing {
class PipedProcess;
}

namespace tamsel::bench {

// bench/Sonqua/parakeet-node-peer.js under node: onnxruntime-node running the recognizer's three graphs
// over one recording, run after run, with the thread counts our bundles give each graph.
class NodePeer {
public:
    struct Run {
        double seconds = 0;
        double encoderSeconds = 0;
        // On all of the peer's threads.
        double cpuSeconds = 0;
        std::string text;
    };

    // `modelFolder` is the package's model folder; the peer is given its graphs side by side.
    NodePeer(const std::filesystem::path& modelFolder, const std::filesystem::path& samples, int runs);
    ~NodePeer();
    NodePeer(const NodePeer&) = delete;
    NodePeer& operator=(const NodePeer&) = delete;

    // False when onnxruntime-node was not fetched or node did not start.
    bool started() const;
    // The next run; nothing when the peer stopped or printed something else.
    std::optional<Run> next();

    // The threads our bundle of `bundleName` gives one prediction of its graph.
    static int bundleThreads(const std::filesystem::path& modelFolder, const std::string& bundleName);

private:
    std::unique_ptr<testing::PipedProcess> process_;
};

} // namespace tamsel::bench
