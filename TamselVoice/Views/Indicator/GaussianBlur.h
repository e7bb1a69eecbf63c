#pragma once

#include <QImage>

namespace tamsel::app {

// Blurs a premultiplied ARGB32 image in place with a separable Gaussian of standard deviation `radius`
// (in the image's points: its device pixel ratio scales it), the kernel cut at three deviations. Edges
// clamp to transparency, so a shape near the border fades out rather than smearing.
void gaussianBlur(QImage& image, double radius);

// A clear premultiplied ARGB32 image for `size` points at `pixelRatio`, to draw one layer into.
QImage layerImage(const QSizeF& size, double pixelRatio);

} // namespace tamsel::app
