/*
 * Turns Qt's application state changes into calls of a function for as long as the returned
 * observation lives.
 */
#include "Platform/Desktop/QtApplicationActivation.h"

#include <QGuiApplication>
#include <QMetaObject>

#include <utility>

namespace platform {
namespace {

class QtActivationObservation final : public ApplicationActivation::Observation {
public:
    explicit QtActivationObservation(QMetaObject::Connection connection)
        : connection_(std::move(connection)) {}
    // Disconnecting a default-made connection does nothing, so an observation made without a GUI
    // application is destroyed the same way.
    ~QtActivationObservation() override { QObject::disconnect(connection_); }
    // A copy would end the connection for both as soon as either was destroyed.
    QtActivationObservation(const QtActivationObservation&) = delete;
    QtActivationObservation& operator=(const QtActivationObservation&) = delete;

private:
    QMetaObject::Connection connection_;
};

} // namespace

std::unique_ptr<ApplicationActivation::Observation>
QtApplicationActivation::observe(std::function<void()> activated) {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application == nullptr) {
        // Without a GUI application nothing ever becomes active.
        return std::make_unique<QtActivationObservation>(QMetaObject::Connection());
    }
    // With the application as context object, the function runs on the application's thread, and
    // the connection ends when the application is destroyed.
    return std::make_unique<QtActivationObservation>(
        QObject::connect(application, &QGuiApplication::applicationStateChanged, application,
                         [activated = std::move(activated)](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive) {
                                 activated();
                             }
                         }));
}

} // namespace platform
