#pragma once

#include <thread>

namespace tamsel::app {

// Loads, on threads of its own while the launch builds the windows, what Qt would otherwise load on the
// main thread when the first window is made: the font database, which the first label fills, and the date
// patterns of the home page's texts; Qt's painting threads, the home page's header picture, and the image
// format plugins, which the menu bar's standard icons ask one by one whether they know a file. Made once
// the application exists; joined when it goes.
class LaunchWarmUp {
public:
    LaunchWarmUp();
    ~LaunchWarmUp();
    LaunchWarmUp(const LaunchWarmUp&) = delete;
    LaunchWarmUp& operator=(const LaunchWarmUp&) = delete;

private:
    std::jthread fonts_;
    std::jthread pictures_;
};

} // namespace tamsel::app
