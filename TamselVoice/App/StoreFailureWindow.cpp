#include "TamselVoice/App/StoreFailureWindow.h"

#include <QMessageBox>

namespace tamsel::app {

std::unique_ptr<QMessageBox> StoreFailureWindow::make(const std::string& reason,
                                                      const std::filesystem::path& file) {
    auto window = std::make_unique<QMessageBox>();
    window->setIcon(QMessageBox::Critical);
    window->setWindowTitle(QString::fromUtf8(title));
    // The reason may name a path or carry a system's message: plain text, never markup.
    window->setTextFormat(Qt::PlainText);
    window->setText(QString::fromStdString(reason));
    window->setInformativeText(QStringLiteral("The data file is %1\nIt was left as it is.")
                                   .arg(QString::fromStdString(file.string())));
    window->setStandardButtons(QMessageBox::Close);
    return window;
}

void StoreFailureWindow::show(const std::string& reason, const std::filesystem::path& file) {
    make(reason, file)->exec();
}

} // namespace tamsel::app
