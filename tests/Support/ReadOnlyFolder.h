#pragma once

#include <filesystem>
#include <string>

namespace tamsel::testing {

// Makes a folder read-only for this process and the programs it starts, as a read-only disk or a
// folder its owner locked would be, until the object goes away. Running as root, which writes through
// any permission, it mounts the folder over itself read-only; otherwise it clears the write permission
// of the folder and of the files in it. `whyNot` says why it could not, for a skip.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool made() const { return whyNot_.empty(); }
    const std::string& whyNot() const { return whyNot_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string whyNot_;
};

} // namespace tamsel::testing
