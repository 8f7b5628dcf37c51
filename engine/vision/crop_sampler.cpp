#include "vision/crop_sampler.h"

#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace morvi::vision {

namespace {

// One colour (the byte at `shift` of each BGRA word) of eight sampling points, interpolated
// between the four frame pixels around each in single precision, written as 0–1 values.
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void interpolate(
    int shift, __m256i topLeft, __m256i topRight, __m256i bottomLeft, __m256i bottomRight,
    __m256 fx, __m256 fy, float* plane) {
    const __m256i byte = _mm256_set1_epi32(0xff);
    const __m256 a = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(topLeft, shift), byte));
    const __m256 b = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(topRight, shift), byte));
    const __m256 c =
        _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(bottomLeft, shift), byte));
    const __m256 d =
        _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(bottomRight, shift), byte));
    const __m256 upper = _mm256_fmadd_ps(fx, _mm256_sub_ps(b, a), a);
    const __m256 lower = _mm256_fmadd_ps(fx, _mm256_sub_ps(d, c), c);
    const __m256 value = _mm256_fmadd_ps(fy, _mm256_sub_ps(lower, upper), upper);
    _mm256_storeu_ps(plane, _mm256_mul_ps(value, _mm256_set1_ps(1.0f / 255.0f)));
}

// A pixel and its right neighbour, as one load.
inline long long pixel_pair(const std::uint8_t* row, std::int32_t offset) {
    long long both;
    std::memcpy(&both, row + offset, sizeof both);
    return both;
}

// The pixels at the eight byte offsets from `pixels` (`left`) and their right neighbours
// (`right`). One 64-bit load a pair: the gather instructions are slower than this on processors
// patched against gather data sampling. Pixels 0, 1, 4, 5 go into one register and 2, 3, 6, 7
// into the other, so that splitting the pairs within each 128-bit half puts all eight in order.
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void load_pairs(const std::uint8_t* pixels,
                                                                       const std::int32_t* at,
                                                                       __m256i& left,
                                                                       __m256i& right) {
    const __m256 first = _mm256_castsi256_ps(
        _mm256_set_epi64x(pixel_pair(pixels, at[5]), pixel_pair(pixels, at[4]),
                          pixel_pair(pixels, at[1]), pixel_pair(pixels, at[0])));
    const __m256 second = _mm256_castsi256_ps(
        _mm256_set_epi64x(pixel_pair(pixels, at[7]), pixel_pair(pixels, at[6]),
                          pixel_pair(pixels, at[3]), pixel_pair(pixels, at[2])));
    left = _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Eight input pixels of one row at the frame points (x, y): the four frame pixels around each
// point gathered as whole BGRA words, then each colour interpolated. Clamping the point into
// [0, width − 1] × [0, height − 1] gives exactly the repeated edge; the top-left pixel of the
// four stays one short of the last column and row, so that all four lie inside the frame.
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void sample_eight(
    const std::uint8_t* pixels, int stride, __m256 x, __m256 y, __m256 maxX, __m256 maxY,
    __m256i lastX, __m256i lastY, float* red, float* green, float* blue) {
    const __m256 zero = _mm256_setzero_ps();
    x = _mm256_min_ps(_mm256_max_ps(x, zero), maxX);
    y = _mm256_min_ps(_mm256_max_ps(y, zero), maxY);
    const __m256i ix = _mm256_min_epi32(_mm256_cvttps_epi32(x), lastX);
    const __m256i iy = _mm256_min_epi32(_mm256_cvttps_epi32(y), lastY);
    const __m256 fx = _mm256_sub_ps(x, _mm256_cvtepi32_ps(ix));
    const __m256 fy = _mm256_sub_ps(y, _mm256_cvtepi32_ps(iy));
    const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(iy, _mm256_set1_epi32(stride)),
                                            _mm256_slli_epi32(ix, 2));
    alignas(32) std::int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), offset);
    __m256i topLeft, topRight, bottomLeft, bottomRight;
    load_pairs(pixels, at, topLeft, topRight);
    load_pairs(pixels + stride, at, bottomLeft, bottomRight);
    interpolate(16, topLeft, topRight, bottomLeft, bottomRight, fx, fy, red);
    interpolate(8, topLeft, topRight, bottomLeft, bottomRight, fx, fy, green);
    interpolate(0, topLeft, topRight, bottomLeft, bottomRight, fx, fy, blue);
}

[[gnu::target("avx2,fma")]] void sample_rows(const BgraFrame& frame, const CropMapping& m, int size,
                                             std::span<float> tensor) {
    const std::size_t plane = static_cast<std::size_t>(size) * size;
    const __m256 maxX = _mm256_set1_ps(static_cast<float>(frame.width - 1));
    const __m256 maxY = _mm256_set1_ps(static_cast<float>(frame.height - 1));
    const __m256i lastX = _mm256_set1_epi32(frame.width - 2);
    const __m256i lastY = _mm256_set1_epi32(frame.height - 2);
    const __m256 lane = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    const int whole = size / 8 * 8;
    // The last group of a row that does not fill eight pixels goes through a spare row.
    alignas(32) float spare[3][8];
    for (int v = 0; v < size; ++v) {
        const double rowX = m.originX + v * m.downX;
        const double rowY = m.originY + v * m.downY;
        float* red = tensor.data() + static_cast<std::size_t>(v) * size;
        float* green = red + plane;
        float* blue = green + plane;
        for (int u = 0; u < size; u += 8) {
            const __m256 step = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(u)), lane);
            const __m256 x = _mm256_fmadd_ps(step, _mm256_set1_ps(static_cast<float>(m.alongRowX)),
                                             _mm256_set1_ps(static_cast<float>(rowX)));
            const __m256 y = _mm256_fmadd_ps(step, _mm256_set1_ps(static_cast<float>(m.alongRowY)),
                                             _mm256_set1_ps(static_cast<float>(rowY)));
            if (u < whole) {
                sample_eight(frame.row(0), frame.stride, x, y, maxX, maxY, lastX, lastY, red + u,
                             green + u, blue + u);
                continue;
            }
            sample_eight(frame.row(0), frame.stride, x, y, maxX, maxY, lastX, lastY, spare[0],
                         spare[1], spare[2]);
            const std::size_t rest = static_cast<std::size_t>(size - u);
            std::memcpy(red + u, spare[0], rest * sizeof(float));
            std::memcpy(green + u, spare[1], rest * sizeof(float));
            std::memcpy(blue + u, spare[2], rest * sizeof(float));
        }
    }
}

}  // namespace

bool sample_crop_vectorised(const BgraFrame& frame, const CropMapping& mapping, int size,
                            std::span<float> tensor) {
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    // Two pixels a side at least, and every byte offset within a 32-bit index.
    const bool fits = frame.width >= 2 && frame.height >= 2 &&
                      static_cast<long long>(frame.stride) * frame.height < INT_MAX;
    if (!supported || !fits || size <= 0 ||
        tensor.size() < 3 * static_cast<std::size_t>(size) * size) {
        return false;
    }
    sample_rows(frame, mapping, size, tensor);
    return true;
}

}  // namespace morvi::vision
