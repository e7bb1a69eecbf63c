#include "TamselVoice/Theme/Symbols.h"

#include <map>
#include <memory>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace tamsel::app {
namespace {

QString symbolResourcePath(const QString& name) {
    return ":/Symbols/" + name + ".svg";
}

// Parsed once per symbol and kept: views redraw their symbols often. Main thread only.
QSvgRenderer* symbolRenderer(const QString& name) {
    static std::map<QString, std::unique_ptr<QSvgRenderer>> renderers;
    std::unique_ptr<QSvgRenderer>& renderer = renderers[name];
    if (!renderer) {
        renderer = std::make_unique<QSvgRenderer>(symbolResourcePath(name));
    }
    return renderer.get();
}

} // namespace

bool Symbols::has(const QString& name) {
    // Names are compared whole; a path-like name finds no file in the resource folder.
    return !name.isEmpty() && !name.contains('/') && QFile::exists(symbolResourcePath(name));
}

bool Symbols::draw(QPainter& painter, const QString& name, const QRectF& square, const QColor& tint) {
    if (!has(name) || square.isEmpty()) {
        return false;
    }
    QSvgRenderer* renderer = symbolRenderer(name);
    if (!renderer->isValid()) {
        return false;
    }
    // Rendered at the device's pixel ratio, then every pixel takes the tint with the symbol's own alpha.
    double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    QSize pixels = (square.size() * ratio).toSize().expandedTo(QSize(1, 1));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter symbolPainter(&image);
        symbolPainter.setRenderHint(QPainter::Antialiasing);
        renderer->render(&symbolPainter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        symbolPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        symbolPainter.fillRect(image.rect(), tint);
    }
    image.setDevicePixelRatio(ratio);
    painter.drawImage(square.topLeft(), image);
    return true;
}

} // namespace tamsel::app
