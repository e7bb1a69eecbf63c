#include "Platform/Desktop/ModuleRunningApplications.h"

#include <QGuiApplication>
#include <QThread>

#include <unistd.h>

#include "Platform/Foundation/Processes.h"

namespace platform {
namespace {

// This process as the accessibility bus names it (Qt gives the bus the application's name), while one of
// its windows has the keyboard; asked on the application's thread, which could not answer a walk of its
// own tree.
std::optional<RunningApplication> ownFocusedApplication() {
    if (qGuiApp == nullptr || QThread::currentThread() != qGuiApp->thread() ||
        QGuiApplication::focusWindow() == nullptr) {
        return std::nullopt;
    }
    RunningApplication own;
    own.bundleID = QCoreApplication::applicationName().toStdString();
    own.localizedName = own.bundleID;
    own.processIdentifier = ::getpid();
    own.executablePath = Processes::executablePath(own.processIdentifier);
    return own;
}

} // namespace

ModuleRunningApplications::ModuleRunningApplications(AtSpiModule& module, OwnWindowHasFocus ownWindowHasFocus)
    : module_(module), ownWindowHasFocus_(std::move(ownWindowHasFocus)) {}

std::optional<RunningApplication> ModuleRunningApplications::frontmost() {
    const std::shared_ptr<RunningApplications> opened = module_.runningApplications();
    std::optional<RunningApplication> front = opened ? opened->frontmost() : std::nullopt;
    // On its own thread the walk counts this process inactive; with no other application active, one of
    // its own windows has the keyboard (the onboarding's practice field) when Qt says so.
    if (!front && opened) {
        front = ownFocusedApplication();
    }
    // The window the compositor focuses is then one the bus does not show active, or none.
    return ownWithoutFocus(front) ? std::nullopt : front;
}

bool ModuleRunningApplications::ownWithoutFocus(const std::optional<RunningApplication>& application) const {
    return application && application->processIdentifier == ::getpid() && ownWindowHasFocus_ &&
           !ownWindowHasFocus_();
}

std::optional<RunningApplication> ModuleRunningApplications::application(std::int64_t processIdentifier) {
    const std::shared_ptr<RunningApplications> opened = module_.runningApplications();
    return opened ? opened->application(processIdentifier) : std::nullopt;
}

bool ModuleRunningApplications::isTerminated(const RunningApplication& application) {
    const std::shared_ptr<RunningApplications> opened = module_.runningApplications();
    return !opened || opened->isTerminated(application);
}

void ModuleRunningApplications::activate(const RunningApplication& application) {
    if (const std::shared_ptr<RunningApplications> opened = module_.runningApplications()) {
        opened->activate(application);
    }
}

} // namespace platform
