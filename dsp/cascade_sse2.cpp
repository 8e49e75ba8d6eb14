// The wavefront on 128-bit vectors, which every x86-64 has.
#include <emmintrin.h>

#include "dsp/cascade_kernels.h"
#include "dsp/cascade_wavefront.h"

namespace {

// Two (left, right) pairs per vector, five vectors: bands 1 6, 2 7, 3 8, 4 9
// and 5 10, no padding.
struct Sse2 {
  using Vec = __m128;
  static constexpr int kFloats = 4;
  static constexpr int kVecs = 5;
  static constexpr int kLastVec = 4;

  static Vec load(const float* p) { return _mm_load_ps(p); }
  static Vec loadu(const float* p) { return _mm_loadu_ps(p); }
  static void store(float* p, Vec v) { _mm_store_ps(p, v); }
  static void storeu(float* p, Vec v) { _mm_storeu_ps(p, v); }
  static Vec set1(float x) { return _mm_set1_ps(x); }
  static Vec add(Vec a, Vec b) { return _mm_add_ps(a, b); }
  static Vec mul(Vec a, Vec b) { return _mm_mul_ps(a, b); }
  static Vec abs(Vec a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
  static Vec cmpLe(Vec a, Vec b) { return _mm_cmple_ps(a, b); }
  static Vec cmpLt(Vec a, Vec b) { return _mm_cmplt_ps(a, b); }
  static Vec both(Vec a, Vec b) { return _mm_and_ps(a, b); }
  static Vec select(Vec mask, Vec a, Vec b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
  }

  // [input, p0] from [p0, p1].
  static Vec shiftIn(Vec last, const float* pair) {
    const Vec in = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pair)));
    return _mm_movelh_ps(in, last);
  }
  static void storeLastPair(float* dst, Vec v) { _mm_storeh_pi(reinterpret_cast<__m64*>(dst), v); }
  static void interleave(Vec l, Vec r, float* dst) {
    _mm_store_ps(dst, _mm_unpacklo_ps(l, r));
    _mm_store_ps(dst + 4, _mm_unpackhi_ps(l, r));
  }
  static void deinterleave(const float* src, Vec& l, Vec& r) {
    const Vec a = _mm_loadu_ps(src);
    const Vec b = _mm_loadu_ps(src + 4);
    l = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    r = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
  }
  static float hmax(Vec v) {
    __m128 m = _mm_max_ps(v, _mm_movehl_ps(v, v));
    m = _mm_max_ss(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(m);
  }
};

}  // namespace

namespace dsp {

void runCascadeSse2(const CoefficientTable& table, CascadeState& state, GainState& gain,
                    float& peak, StereoBuffers buffers, int first, int count, bool replacing) {
  wavefront::Kernel<Sse2>::run(table, state, gain, peak, buffers, first, count, replacing);
}

}  // namespace dsp
