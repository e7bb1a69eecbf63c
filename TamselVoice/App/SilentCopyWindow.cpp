/*
 * Words and shows the warning for a launch that got no answer from the copy already running. The
 * reason and details texts stand apart from the window, so they can also be used without one,
 * while make() joins them and show() runs the event loop around the result.
 */
#include "TamselVoice/App/SilentCopyWindow.h"

#include <QApplication>
#include <QMessageBox>

#include <fmt/format.h>

#include "Platform/Desktop/SingleInstance.h"

namespace tamsel::app {

// With holder 4312 the text begins "Another copy of Tamsel Voice (process 4312) is running";
// without a holder the bracket and its leading space both drop out. The cast cuts the patience to
// whole seconds, so 2500 ms would read as 2.
std::string SilentCopyWindow::reason(std::optional<std::int64_t> holder) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(platform::SingleInstance::handoverPatience).count();
    const std::string which = holder ? fmt::format(" (process {})", *holder) : std::string();
    return fmt::format("Another copy of Tamsel Voice{} is running but did not answer within {} seconds.",
                       which, seconds);
}

std::string SilentCopyWindow::details(std::optional<std::int64_t> holder) {
    // Without a process id there is no kill command to offer, so the text names the program to
    // look for instead.
    if (!holder) {
        return "It may be stopped or stuck. End it in your system monitor (its program is TamselVoice), then "
               "open Tamsel Voice again.";
    }
    // A stopped process does not act on a term signal until it goes on; a kill signal ends it either way,
    // and a meeting it was recording is recovered at the next start.
    return fmt::format("It may be stopped or stuck. To end it, run \"kill {0}\" in a terminal, or "
                       "\"kill -KILL {0}\" if it does not end; then open Tamsel Voice again.",
                       *holder);
}

std::unique_ptr<QMessageBox> SilentCopyWindow::make(std::optional<std::int64_t> holder) {
    auto window = std::make_unique<QMessageBox>();
    window->setIcon(QMessageBox::Warning);
    window->setWindowTitle(QString::fromUtf8(title));
    window->setTextFormat(Qt::PlainText);
    window->setText(QString::fromStdString(reason(holder)));
    window->setInformativeText(QString::fromStdString(details(holder)));
    window->setStandardButtons(QMessageBox::Close);
    return window;
}

void SilentCopyWindow::show(std::optional<std::int64_t> holder) {
    // Owned here, so the window lives until the event loop below has returned.
    const std::unique_ptr<QMessageBox> window = make(holder);
    // Closing the window ends that loop; the status given here is dropped, as the result of exec()
    // is not used.
    QObject::connect(window.get(), &QDialog::finished, [] { QCoreApplication::exit(1); });
    window->show();
    window->raise();
    window->activateWindow();
    QApplication::exec();
}

} // namespace tamsel::app
