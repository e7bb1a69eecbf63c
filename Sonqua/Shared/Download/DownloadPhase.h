#pragma once

#include <string>
#include <utility>
#include <variant>

namespace sonqua {

// What a model download is doing when it reports progress.
class DownloadPhase {
public:
    // The repository's file list is being fetched.
    struct Listing {
        friend bool operator==(const Listing&, const Listing&) = default;
    };
    struct Downloading {
        int completedFiles;
        int totalFiles;
        friend bool operator==(const Downloading&, const Downloading&) = default;
    };
    // After the download, while each model is compiled or loaded.
    struct Compiling {
        std::string modelName;
        friend bool operator==(const Compiling&, const Compiling&) = default;
    };

    using Case = std::variant<Listing, Downloading, Compiling>;

    DownloadPhase(Case value) : value_(std::move(value)) {}

    static DownloadPhase listing() { return DownloadPhase(Listing{}); }
    static DownloadPhase downloading(int completedFiles, int totalFiles) {
        return DownloadPhase(Downloading{completedFiles, totalFiles});
    }
    static DownloadPhase compiling(std::string modelName) {
        return DownloadPhase(Compiling{std::move(modelName)});
    }

    const Case& value() const { return value_; }
    template <class T> const T* get() const { return std::get_if<T>(&value_); }

    friend bool operator==(const DownloadPhase&, const DownloadPhase&) = default;

private:
    Case value_;
};

} // namespace sonqua
