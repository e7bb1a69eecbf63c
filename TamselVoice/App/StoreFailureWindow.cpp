#include "TamselVoice/App/StoreFailureWindow.h"

#include <QApplication>
#include <QMessageBox>

#include <fmt/format.h>

#include "Platform/Desktop/SingleInstance.h"

namespace tamsel::app {

std::string StoreFailureWindow::details(const std::filesystem::path& file,
                                        std::optional<StoreOpenError::Case> refusal) {
    const std::string where = fmt::format("The data file is {}\nIt was left as it is.", file.string());
    if (!refusal) {
        return where + " Check that its disk is connected and has free space, then open Tamsel Voice again.";
    }
    switch (*refusal) {
    case StoreOpenError::damaged: {
        // SQLite keeps the file's recent changes beside it: moved without them, they would be read into the
        // new store.
        const std::string name = file.filename().string();
        return where + fmt::format(" To start over with an empty store, move it, with {0}-wal and {0}-shm "
                                   "if they are there, to another folder, then open Tamsel Voice again.",
                                   name);
    }
    case StoreOpenError::readOnly:
        return where +
               " Make sure you may write to its folder and its disk is not full, then open Tamsel Voice "
               "again.";
    case StoreOpenError::newerThanApp:
        break;
    }
    return where;
}

std::unique_ptr<QMessageBox> StoreFailureWindow::make(const std::string& reason,
                                                      const std::filesystem::path& file,
                                                      std::optional<StoreOpenError::Case> refusal) {
    auto window = std::make_unique<QMessageBox>();
    window->setIcon(QMessageBox::Critical);
    window->setWindowTitle(QString::fromUtf8(title));
    // The reason may name a path or carry a system's message: plain text, never markup.
    window->setTextFormat(Qt::PlainText);
    window->setText(QString::fromStdString(reason));
    window->setInformativeText(QString::fromStdString(details(file, refusal)));
    window->setStandardButtons(QMessageBox::Close);
    return window;
}

void StoreFailureWindow::show(const std::string& reason, const std::filesystem::path& file,
                              std::optional<StoreOpenError::Case> refusal,
                              platform::SingleInstance& instance) {
    const std::unique_ptr<QMessageBox> window = make(reason, file, refusal);
    // The application's own loop, not a dialog's nested one: a request to quit ends it like closing.
    QObject::connect(window.get(), &QDialog::finished, [] { QCoreApplication::exit(1); });
    window->show();
    // Nothing else of the app is on the screen: the window comes to the front and takes the keyboard.
    window->raise();
    window->activateWindow();
    // A user who opens the app again is shown why it is not there.
    instance.serve([&window] {
        window->show();
        window->raise();
        window->activateWindow();
    });
    QApplication::exec();
    instance.serve(nullptr);
}

} // namespace tamsel::app
