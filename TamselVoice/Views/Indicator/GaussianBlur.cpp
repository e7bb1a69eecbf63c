#include "TamselVoice/Views/Indicator/GaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tamsel::app {
namespace {

std::vector<float> gaussianKernel(double sigma) {
    int half = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<float> kernel(std::size_t(2 * half + 1));
    double sum = 0;
    for (int i = -half; i <= half; ++i) {
        double weight = std::exp(-(double(i) * i) / (2 * sigma * sigma));
        kernel[std::size_t(i + half)] = float(weight);
        sum += weight;
    }
    for (float& weight : kernel) {
        weight = float(weight / sum);
    }
    return kernel;
}

// One pass along rows (step 1) or columns (step = the row length), from `source` into `target`.
void blurPass(const std::uint32_t* source, std::uint32_t* target, int length, int lines, int along,
              int across, const std::vector<float>& kernel) {
    int half = int(kernel.size() / 2);
    for (int line = 0; line < lines; ++line) {
        const std::uint32_t* in = source + std::ptrdiff_t(line) * across;
        std::uint32_t* out = target + std::ptrdiff_t(line) * across;
        for (int i = 0; i < length; ++i) {
            float a = 0, r = 0, g = 0, b = 0;
            int first = std::max(0, i - half);
            int last = std::min(length - 1, i + half);
            for (int j = first; j <= last; ++j) {
                std::uint32_t pixel = in[std::ptrdiff_t(j) * along];
                float weight = kernel[std::size_t(j - i + half)];
                a += weight * float(pixel >> 24);
                r += weight * float((pixel >> 16) & 0xFF);
                g += weight * float((pixel >> 8) & 0xFF);
                b += weight * float(pixel & 0xFF);
            }
            auto channel = [](float value) { return std::uint32_t(std::clamp(value + 0.5f, 0.0f, 255.0f)); };
            out[std::ptrdiff_t(i) * along] =
                channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
        }
    }
}

} // namespace

void gaussianBlur(QImage& image, double radius) {
    double sigma = radius * image.devicePixelRatio();
    if (sigma <= 0 || image.isNull()) {
        return;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    std::vector<float> kernel = gaussianKernel(sigma);
    int width = image.width();
    int height = image.height();
    // Rows are packed only when the stride equals the width, which ARGB32 images always are.
    int stride = int(image.bytesPerLine() / 4);
    std::vector<std::uint32_t> scratch(std::size_t(stride) * height);
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
    blurPass(pixels, scratch.data(), width, height, 1, stride, kernel);
    // Columns: each "line" is a column, its pixels one stride apart.
    blurPass(scratch.data(), pixels, height, width, stride, 1, kernel);
}

QImage layerImage(const QSizeF& size, double pixelRatio) {
    QImage image(std::max(1, int(std::ceil(size.width() * pixelRatio))),
                 std::max(1, int(std::ceil(size.height() * pixelRatio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    return image;
}

} // namespace tamsel::app
