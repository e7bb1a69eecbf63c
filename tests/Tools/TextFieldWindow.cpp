// text-field-window: a Qt Widgets window with labels above one focused text field, the application the
// destination tests read and type into.
//   text-field-window [--class NAME] [--text TEXT] [--password] [--labels N] [--multiline] [--second TEXT]
// Prints "ready" once the field has focus, then "text: " and the field's text as JSON on every change.
// Standard input takes commands: "copy-rich" (text and a PNG image on the clipboard), "copy-image" (a
// PNG of about 10 MB), "copy TEXT",
// "clipboard" (prints "clipboard: " and {"formats": [...], "text": ...}), "focus-second" (moves the focus
// to a second line field below the first, printing "focused"), "refocus" (gives the first field focus
// anew, printing "focused"), "quit".
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

namespace {

struct WindowOptions {
    QString className = QStringLiteral("text-field-window");
    QString text;
    QString second;
    bool password = false;
    bool multiline = false;
    int labels = 1;
};

WindowOptions parseOptions(int argc, char** argv) {
    WindowOptions options;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        const bool hasValue = index + 1 < argc;
        if (argument == "--class" && hasValue) {
            options.className = QString::fromUtf8(argv[++index]);
        } else if (argument == "--text" && hasValue) {
            options.text = QString::fromUtf8(argv[++index]);
        } else if (argument == "--second" && hasValue) {
            options.second = QString::fromUtf8(argv[++index]);
        } else if (argument == "--labels" && hasValue) {
            options.labels = std::stoi(argv[++index]);
        } else if (argument == "--password") {
            options.password = true;
        } else if (argument == "--multiline") {
            options.multiline = true;
        }
    }
    return options;
}

void printLine(const std::string& line) {
    std::cout << line << std::endl;
}

QByteArray smallPng() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void describeClipboard() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    nlohmann::json formats = nlohmann::json::array();
    nlohmann::json text = nullptr;
    if (data != nullptr) {
        for (const QString& format : data->formats()) {
            formats.push_back(format.toStdString());
        }
        if (data->hasText()) {
            text = data->text().toStdString();
        }
    }
    printLine("clipboard: " + nlohmann::json{{"formats", formats}, {"text", text}}.dump());
}

QLineEdit* secondField = nullptr;
QWidget* firstField = nullptr;

void runCommand(const std::string& command) {
    if (command == "copy-rich") {
        auto* data = new QMimeData;
        data->setText(QStringLiteral("earlier"));
        data->setData(QStringLiteral("image/png"), smallPng());
        QApplication::clipboard()->setMimeData(data);
        printLine("copied");
    } else if (command == "copy-image") {
        // Noise does not compress: about 10 MB of PNG.
        QImage image(1830, 1830, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                line[x] = static_cast<QRgb>(std::rand()) | 0xFF000000u;
            }
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG", 0);
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"), bytes);
        QApplication::clipboard()->setMimeData(data);
        printLine("copied " + std::to_string(bytes.size()));
    } else if (command.starts_with("copy ")) {
        QApplication::clipboard()->setText(QString::fromStdString(command.substr(5)));
        printLine("copied");
    } else if (command == "clipboard") {
        describeClipboard();
    } else if (command == "focus-second" && secondField != nullptr) {
        secondField->setFocus();
        printLine("focused");
    } else if (command == "refocus" && firstField != nullptr) {
        firstField->clearFocus();
        firstField->setFocus();
        printLine("focused");
    } else if (command == "quit") {
        QApplication::quit();
    }
}

} // namespace

int main(int argc, char** argv) {
    const WindowOptions options = parseOptions(argc, argv);
    // The window class names the application: Qt takes it from the application name.
    QApplication::setApplicationName(options.className);
    QApplication application(argc, argv);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    for (int index = 0; index < options.labels; ++index) {
        layout->addWidget(new QLabel(QStringLiteral("Earlier message %1").arg(index + 1)));
    }
    QWidget* field = nullptr;
    if (options.multiline) {
        auto* edit = new QPlainTextEdit(options.text);
        QObject::connect(edit, &QPlainTextEdit::textChanged, [edit] {
            printLine("text: " + nlohmann::json(edit->toPlainText().toStdString()).dump());
        });
        edit->moveCursor(QTextCursor::End);
        field = edit;
    } else {
        auto* edit = new QLineEdit(options.text);
        edit->setEchoMode(options.password ? QLineEdit::Password : QLineEdit::Normal);
        QObject::connect(edit, &QLineEdit::textChanged, [](const QString& text) {
            printLine("text: " + nlohmann::json(text.toStdString()).dump());
        });
        edit->setCursorPosition(static_cast<int>(edit->text().size()));
        field = edit;
    }
    layout->addWidget(field);
    firstField = field;
    if (!options.second.isEmpty()) {
        secondField = new QLineEdit(options.second);
        layout->addWidget(secondField);
    }
    window.show();
    window.activateWindow();
    field->setFocus();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            input.setEnabled(false);
            QApplication::quit();
            return;
        }
        runCommand(line);
    });
    // Ready once the window has come up with the field focused.
    QTimer readiness;
    QObject::connect(&readiness, &QTimer::timeout, [&readiness, field] {
        if (field->hasFocus() && field->window()->isActiveWindow()) {
            readiness.stop();
            printLine("ready");
        }
    });
    readiness.start(20);
    return QApplication::exec();
}
