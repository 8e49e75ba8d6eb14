// The wavefront on 128-bit vectors, which every x86-64 has.
//
// SSE2 has no fused multiply-add, and emulating one would cost several times
// the section. So mulAdd rounds the product and then the sum: the section
// keeps its form, a flat band stays exact (its correction products are 0),
// and the kernel stays within the same error bound as the AVX2 one, rounding
// differently from it in the last bits.
#include <emmintrin.h>

#include "dsp/cascade_kernels.h"
#include "dsp/cascade_wavefront.h"

namespace {

// One (left, right) pair of doubles per vector, ten vectors, one per band.
struct Sse2 {
  using Lane = __m128d;
  using Pair = __m128d;  // one band per vector: a lane is a pair
  using Vec = __m128;
  static constexpr int kLanes = 2;
  static constexpr int kVecs = 10;
  static constexpr int kFloats = 4;

  static Lane laneLoadPairs(const double* const* p) { return _mm_load_pd(p[0]); }
  static void laneStorePairs(double* const* p, Lane v) { _mm_store_pd(p[0], v); }
  static Lane add(Lane a, Lane b) { return _mm_add_pd(a, b); }
  static Lane sub(Lane a, Lane b) { return _mm_sub_pd(a, b); }
  static Lane mul(Lane a, Lane b) { return _mm_mul_pd(a, b); }
  static Lane mulAdd(Lane a, Lane b, Lane c) { return _mm_add_pd(_mm_mul_pd(a, b), c); }

  // All bands are in slot 0: nothing is handed on.
  static Lane shiftIn(const double*, const float* pair) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pair))));
  }
  static void storeLastPair(float* dst, Lane v) {
    _mm_storel_pi(reinterpret_cast<__m64*>(dst), _mm_cvtpd_ps(v));
  }

  static Pair pairLoad(const double* p) { return _mm_load_pd(p); }
  static void pairStore(double* p, Pair v) { _mm_store_pd(p, v); }
  static Pair pairFromFloats(float l, float r) { return _mm_cvtps_pd(_mm_setr_ps(l, r, 0.0f, 0.0f)); }
  static void pairToFloats(Pair v, float* y) { _mm_storel_pi(reinterpret_cast<__m64*>(y), _mm_cvtpd_ps(v)); }

  static Vec loadu(const float* p) { return _mm_loadu_ps(p); }
  static void storeu(float* p, Vec v) { _mm_storeu_ps(p, v); }
  static Vec set1(float x) { return _mm_set1_ps(x); }
  static Vec add(Vec a, Vec b) { return _mm_add_ps(a, b); }
  static Vec mul(Vec a, Vec b) { return _mm_mul_ps(a, b); }
  static Vec abs(Vec a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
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
