/*
 * Resamples premultiplied pictures by area coverage in two passes. A strip is first cut into spans
 * that pair a run of source columns with its target columns; rows are then blended into a buffer
 * of doubles, and each span's columns from that buffer into packed pixels. The width calculation
 * and the resampling use the same cutting, so a width asked for beforehand matches the picture
 * made later. No state is kept between calls.
 */
#include "uxframework/resources/picture_scale.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxSide = 4096;

// For each target index, the source indexes it covers and how much of each (weights sum to 1).
struct Tap {
    int index;
    double weight;
};
using Taps = std::vector<std::vector<Tap>>;

// Both lengths must be positive. From 3 to 2 the ratio is 1.5: target 0 covers 0 to 1.5, so it
// takes source 0 with weight 1 / 1.5 = 0.667 and source 1 with 0.5 / 1.5 = 0.333. From 2 to 4 each
// target lies inside one source pixel and takes it with weight 1.
Taps AreaTaps(int sourceLength, int targetLength) {
    Taps taps(static_cast<std::size_t>(targetLength));
    const double ratio = static_cast<double>(sourceLength) / targetLength;
    for (int t = 0; t < targetLength; ++t) {
        const double from = t * ratio, to = (t + 1) * ratio;
        const int first = static_cast<int>(std::floor(from));
        // Rounding can put `to` a hair past the end of the source; the clamp keeps the index
        // valid.
        const int last = std::min(sourceLength - 1, static_cast<int>(std::ceil(to)) - 1);
        for (int s = first; s <= last; ++s) {
            const double overlap = std::min(to, s + 1.0) - std::max(from, static_cast<double>(s));
            // Drops slivers that are only floating-point error at a pixel border.
            if (overlap > 1e-9) taps[t].push_back(Tap{s, overlap / ratio});
        }
    }
    return taps;
}

// The target columns of each source sub-image, as (source start, source length, target start,
// target length).
struct Span {
    int source, sourceLength, target, targetLength;
};

std::vector<Span> Spans(int width, int cell, int targetCell) {
    std::vector<Span> spans;
    if (cell <= 0) {
        spans.push_back(Span{0, width, 0, targetCell});
        return spans;
    }
    int target = 0;
    // With width 50, cell 20 and targetCell 30 the spans become 30, 30 and, for the last 10
    // columns, (10 * 30 + 10) / 20 = 15, together 75.
    for (int x = 0; x < width; x += cell) {
        const int length = std::min(cell, width - x);
        const int targetLength =
            length == cell ? targetCell
                           : std::max(1, static_cast<int>((static_cast<long long>(length) * targetCell + cell / 2) / cell));
        spans.push_back(Span{x, length, target, targetLength});
        target += targetLength;
    }
    return spans;
}

// Channel c sits at bit 8 * c, so 3 is alpha. The clamp catches sums that rounding carried
// slightly past 255.
std::uint32_t Pack(const double channels[4]) {
    std::uint32_t value = 0;
    for (int c = 0; c < 4; ++c) {
        const long rounded = std::lround(std::clamp(channels[c], 0.0, 255.0));
        value |= static_cast<std::uint32_t>(rounded) << (8 * c);
    }
    return value;
}

}  // namespace

int UxScaledStripWidth(int width, int cell, int targetCell) {
    int total = 0;
    for (const Span& span : Spans(width, cell, targetCell)) total += span.targetLength;
    return total;
}

UxPixels UxResamplePicture(const UxPixels& source, int cell, int targetCell, int targetHeight) {
    UxPixels result;
    // The pixel count must match the sides, because At does no bounds check of its own.
    if (source.width <= 0 || source.height <= 0 || targetCell <= 0 || targetHeight <= 0 || cell < 0 ||
        source.pixels.size() != static_cast<std::size_t>(source.width) * source.height)
        return result;
    const std::vector<Span> spans = Spans(source.width, cell, targetCell);
    int targetWidth = 0;
    for (const Span& span : spans) targetWidth += span.targetLength;
    if (targetWidth > kMaxSide || targetHeight > kMaxSide) return result;

    // Rows first, into a buffer of source width and target height, then columns span by span.
    const Taps rowTaps = AreaTaps(source.height, targetHeight);
    // Fractions are kept between the passes, so rounding happens once, in Pack.
    std::vector<double> rows(static_cast<std::size_t>(source.width) * targetHeight * 4, 0.0);
    for (int y = 0; y < targetHeight; ++y) {
        for (const Tap& tap : rowTaps[y]) {
            for (int x = 0; x < source.width; ++x) {
                const std::uint32_t pixel = source.At(x, tap.index);
                double* out = &rows[(static_cast<std::size_t>(y) * source.width + x) * 4];
                for (int c = 0; c < 4; ++c) out[c] += ((pixel >> (8 * c)) & 0xFF) * tap.weight;
            }
        }
    }
    result.width = targetWidth;
    result.height = targetHeight;
    result.pixels.assign(static_cast<std::size_t>(targetWidth) * targetHeight, 0);
    for (const Span& span : spans) {
        const Taps columnTaps = AreaTaps(span.sourceLength, span.targetLength);
        for (int y = 0; y < targetHeight; ++y) {
            for (int t = 0; t < span.targetLength; ++t) {
                double sum[4] = {0, 0, 0, 0};
                for (const Tap& tap : columnTaps[t]) {
                    // Tap indexes count from the start of the span, hence span.source. Taps made
                    // per span cannot reach a neighbouring sub-image.
                    const double* in = &rows[(static_cast<std::size_t>(y) * source.width + span.source + tap.index) * 4];
                    for (int c = 0; c < 4; ++c) sum[c] += in[c] * tap.weight;
                }
                // Premultiplied colour never exceeds its alpha.
                for (int c = 0; c < 3; ++c) sum[c] = std::min(sum[c], sum[3]);
                result.pixels[static_cast<std::size_t>(y) * targetWidth + span.target + t] = Pack(sum);
            }
        }
    }
    return result;
}
