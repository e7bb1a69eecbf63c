#pragma once

#include "Platform/Foundation/Error.h"

namespace sonqua {

// An HTTP answer whose status is outside 200-299: the underlying error of a failed download.
class HTTPStatusError : public platform::Error {
public:
    explicit HTTPStatusError(int statusCode);

    int statusCode() const { return statusCode_; }

private:
    int statusCode_;
};

} // namespace sonqua
