/*
 * Blurs an image by running the same one-dimensional kernel over its rows into a scratch buffer,
 * then over the columns back into the image, which costs far less than a full two-dimensional
 * kernel. `layerImage` makes images already in the format the blur works on, so those skip the
 * conversion.
 */
#include "TamselVoice/Views/Indicator/GaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tamsel::app {
namespace {

// Weights in 16-bit fixed point summing to 65536, so that channels stay integers throughout.
std::vector<std::uint32_t> gaussianKernel(double sigma) {
    // Three deviations on each side: a sigma of 3.6 pixels gives ceil(10.8) = 11, so 23 weights.
    int half = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<double> weights(std::size_t(2 * half + 1));
    double sum = 0;
    for (int i = -half; i <= half; ++i) {
        weights[std::size_t(i + half)] = std::exp(-(double(i) * i) / (2 * sigma * sigma));
        sum += weights[std::size_t(i + half)];
    }
    std::vector<std::uint32_t> kernel(weights.size());
    for (std::size_t i = 0; i < weights.size(); ++i) {
        kernel[i] = std::uint32_t(std::lround(weights[i] / sum * 65536));
    }
    return kernel;
}

// One pass along rows (step 1) or columns (step = the row length), from `source` into `target`.
void blurPass(const std::uint32_t* source, std::uint32_t* target, int length, int lines, int along,
              int across, const std::vector<std::uint32_t>& kernel) {
    int half = int(kernel.size() / 2);
    for (int line = 0; line < lines; ++line) {
        const std::uint32_t* in = source + std::ptrdiff_t(line) * across;
        std::uint32_t* out = target + std::ptrdiff_t(line) * across;
        for (int i = 0; i < length; ++i) {
            // Starting at one half (0x8000 of 65536) makes the final shift round to nearest. The
            // sums fit 32 bits, since 255 * 65536 is about 16.7 million.
            std::uint32_t a = 0x8000, r = 0x8000, g = 0x8000, b = 0x8000;
            // Neighbours beyond the border are left out and the remaining weights are not scaled
            // up, which is what makes edges fade.
            int first = std::max(0, i - half);
            int last = std::min(length - 1, i + half);
            for (int j = first; j <= last; ++j) {
                std::uint32_t pixel = in[std::ptrdiff_t(j) * along];
                // A fully transparent pixel adds nothing to any channel, and layers are often
                // mostly empty.
                if (pixel == 0) {
                    continue;
                }
                std::uint32_t weight = kernel[std::size_t(j - i + half)];
                a += weight * (pixel >> 24);
                r += weight * ((pixel >> 16) & 0xFF);
                g += weight * ((pixel >> 8) & 0xFF);
                b += weight * (pixel & 0xFF);
            }
            // Each weight is rounded on its own, so their sum can slightly exceed 65536; the cap
            // keeps a channel from spilling into its neighbour.
            auto channel = [](std::uint32_t value) { return std::min<std::uint32_t>(value >> 16, 255); };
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
    // The passes read whole 32-bit words with alpha on top, and premultiplied colour keeps
    // transparent pixels from bleeding their colour into the blur.
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    std::vector<std::uint32_t> kernel = gaussianKernel(sigma);
    int width = image.width();
    int height = image.height();
    // Rows are packed only when the stride equals the width, which ARGB32 images always are.
    int stride = int(image.bytesPerLine() / 4);
    std::vector<std::uint32_t> scratch(std::size_t(stride) * height);
    // `bits()` detaches shared image data, so other copies of the image keep their pixels.
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
    blurPass(pixels, scratch.data(), width, height, 1, stride, kernel);
    // Columns: each "line" is a column, its pixels one stride apart.
    blurPass(scratch.data(), pixels, height, width, stride, 1, kernel);
}

QImage layerImage(const QSizeF& size, double pixelRatio) {
    // Rounds up so a fractional size is not cut off, and keeps at least one pixel because a null
    // image cannot be painted on.
    QImage image(std::max(1, int(std::ceil(size.width() * pixelRatio))),
                 std::max(1, int(std::ceil(size.height() * pixelRatio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    // A new QImage holds uninitialised memory, so it must be cleared before anything is blended
    // in.
    image.fill(Qt::transparent);
    return image;
}

} // namespace tamsel::app
