/*
 * Approximates a Gaussian blur with three box blurs, each run along the rows and then the columns.
 * boxWidths picks the window sizes, and boxLine slides a window along one line with running sums,
 * so the cost per pixel does not grow with sigma.
 */
#include "theme/blur.h"

#include "data/checked_round.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Widths of three box blurs whose sequence matches a Gaussian of sigma.
std::array<int, 3> boxWidths(double sigma)
{
    // Widths must be odd so that each window has a centre pixel and the picture does not shift.
    // For sigma 3.2, ideal is about 6.48, floored to 6 and lowered to 5, so upper is 7; idealCount
    // is 0.88, which gives the widths 5, 7, 7.
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = clampedRound<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double idealCount = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
    const int count = clampedRound<int>(idealCount);
    std::array<int, 3> widths{};
    for (int i = 0; i < n; ++i)
        widths[size_t(i)] = i < count ? lower : upper;
    return widths;
}

// One box blur of radius r along a line of count pixels, from the contiguous
// src into dst (its pixels stride apart), with a running sum per channel.
void boxLine(const QRgb *src, QRgb *dst, int count, int stride, int r)
{
    if (count <= 0)
        return;
    const int width = 2 * r + 1;
    // Positions beyond either end read the outermost pixel, so borders do not fade towards
    // transparent.
    const auto at = [&](int i) { return src[std::clamp(i, 0, count - 1)]; };
    int sums[4] = {0, 0, 0, 0};
    for (int i = -r; i <= r; ++i) {
        const QRgb p = at(i);
        sums[0] += qAlpha(p);
        sums[1] += qRed(p);
        sums[2] += qGreen(p);
        sums[3] += qBlue(p);
    }
    // Adding half the width rounds to nearest: a sum of 13 over 5 pixels gives 3, not 2. Plain
    // truncation would darken the picture a little with each pass.
    const int half = width / 2;
    for (int i = 0; i < count; ++i) {
        dst[qsizetype(i) * stride] = qRgba(
            (sums[1] + half) / width, (sums[2] + half) / width, (sums[3] + half) / width, (sums[0] + half) / width);
        // Moves the window on to pixel i + 1: one pixel leaves on the left, one enters on the
        // right.
        const QRgb out = at(i - r), in = at(i + r + 1);
        sums[0] += qAlpha(in) - qAlpha(out);
        sums[1] += qRed(in) - qRed(out);
        sums[2] += qGreen(in) - qGreen(out);
        sums[3] += qBlue(in) - qBlue(out);
    }
}

} // namespace

QImage gaussianBlurred(const QImage &image, double sigma)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sigma <= 0 || result.isNull())
        return result;
    const int w = result.width(), h = result.height();
    std::vector<QRgb> line(size_t(std::max(w, h)));
    for (const int boxWidth : boxWidths(sigma)) {
        const int r = (boxWidth - 1) / 2;
        // A box one pixel wide changes nothing, which happens for small sigmas.
        if (r <= 0)
            continue;
        for (int y = 0; y < h; ++y) {
            auto *row = reinterpret_cast<QRgb *>(result.scanLine(y));
            // boxLine still reads pixels behind the one it writes, so it needs an untouched copy
            // of the line.
            std::copy(row, row + w, line.begin());
            boxLine(line.data(), row, w, 1, r);
        }
        auto *bits = reinterpret_cast<QRgb *>(result.bits());
        const int stride = int(result.bytesPerLine() / 4);
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                line[size_t(y)] = bits[qsizetype(y) * stride + x];
            boxLine(line.data(), bits + x, h, stride, r);
        }
    }
    return result;
}
