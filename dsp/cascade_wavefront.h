// The cascade as a wavefront: band k works on sample n - (k - 1) while band 1
// takes sample n, so all ten bands of both channels advance in one step of a
// few wide vectors instead of twenty dependent sections per sample. Each band
// sits in a fixed (left, right) pair of lanes; slot i of vector v holds band
// i * V + v + 1, so a band's input is the same slot of the previous vector and
// only the first vector needs its lanes moved by one pair.
//
// This header is compiled once per instruction set, each time with a traits
// type local to that translation unit, so no code is shared between them.
// For the same reason it calls nothing but the traits and builtins.
#pragma once

#include "dsp/cascade.h"

namespace dsp::wavefront {

constexpr int kLag = kBandCount - 1;  // steps from band 1 taking a sample to band 10 giving it out
constexpr float kDecay = 0.9999f;     // the level meter's decay per sample
constexpr int kChunk = 128;           // steps staged at once on the stack
// Below this many samples the ramp in and out of the wavefront costs more
// than it saves, and the bands run one after another.
constexpr int kShortStretch = 12;

template <class T>
struct Kernel {
  // The cascade runs on vectors of doubles (Lane); staging, gain and meter on
  // vectors of floats (Vec).
  using Lane = typename T::Lane;
  using Vec = typename T::Vec;
  static constexpr int kVecs = T::kVecs;
  static constexpr int kLanes = T::kLanes;
  static constexpr int kFloats = T::kFloats;
  static constexpr int kPairs = kLanes / 2;
  static_assert(kVecs * kPairs >= kBandCount, "every band needs a slot");
  static_assert((kBandCount - 1) % kVecs == T::kLastVec && (kBandCount - 1) / kVecs == kPairs - 1,
                "the traits store band 10 from where the layout puts it");

  struct Lanes {
    Lane b0[kVecs], b1[kVecs], b2[kVecs], na1[kVecs], na2[kVecs];
    Lane bandIndex[kVecs];  // k - 1 of each slot, for the ramps
  };
  // A band's input history is its predecessor's output history one step
  // behind, so only the first vector, whose inputs are moved across lanes,
  // keeps one of its own; y3 is the output before y2.
  struct History {
    Lane in1, in2;
    Lane y1[kVecs], y2[kVecs], y3[kVecs];
  };

  static int low(int a, int b) { return a < b ? a : b; }
  static int high(int a, int b) { return a > b ? a : b; }
  static int bandOf(int v, int i) { return i * kVecs + v + 1; }

  // The one expression every form of this instruction set evaluates, vector
  // or scalar, so that where a stretch is split never changes a bit. Each
  // input product meets its feedback product first: for a flat band on a
  // steady input they cancel exactly. The newest values, x and y1, each pass
  // through one multiply and two adds, which keeps the chain from one step
  // to the next short.
  static Lane section(Lane b0, Lane b1, Lane b2, Lane na1, Lane na2, Lane x, Lane x1, Lane x2,
                      Lane y1, Lane y2) {
    const Lane older = T::laneAdd(T::laneMul(b2, x2), T::laneMul(na2, y2));
    const Lane newer = T::laneAdd(T::laneMul(b1, x1), T::laneMul(na1, y1));
    return T::laneAdd(T::laneAdd(older, T::laneMul(b0, x)), newer);
  }
  static double sectionScalar(double b0, double b1, double b2, double na1, double na2, double x,
                              double x1, double x2, double y1, double y2) {
    const double older = b2 * x2 + na2 * y2;
    const double newer = b1 * x1 + na1 * y1;
    return (older + b0 * x) + newer;
  }

  static void prepare(const CoefficientTable& t, Lanes& lanes) {
    alignas(64) double f[6][kVecs][kLanes];
    for (int v = 0; v < kVecs; ++v) {
      for (int i = 0; i < kPairs; ++i) {
        const int k = bandOf(v, i);
        const bool used = k <= kBandCount;
        for (int c = 0; c < 2; ++c) {
          const int lane = 2 * i + c;
          f[0][v][lane] = used ? t.b0[k] : 0.0;
          f[1][v][lane] = used ? t.b1[k] : 0.0;
          f[2][v][lane] = used ? t.b2[k] : 0.0;
          f[3][v][lane] = used ? -t.a1[k] : 0.0;
          f[4][v][lane] = used ? -t.a2[k] : 0.0;
          f[5][v][lane] = static_cast<double>(k - 1);
        }
      }
      lanes.b0[v] = T::laneLoad(f[0][v]);
      lanes.b1[v] = T::laneLoad(f[1][v]);
      lanes.b2[v] = T::laneLoad(f[2][v]);
      lanes.na1[v] = T::laneLoad(f[3][v]);
      lanes.na2[v] = T::laneLoad(f[4][v]);
      lanes.bandIndex[v] = T::laneLoad(f[5][v]);
    }
  }

  static void loadHistory(const CascadeState& s, History& h) {
    alignas(64) double f[4][kVecs][kLanes];
    for (int v = 0; v < kVecs; ++v) {
      for (int i = 0; i < kPairs; ++i) {
        const int k = bandOf(v, i);
        const bool used = k <= kBandCount;
        for (int c = 0; c < 2; ++c) {
          const int lane = 2 * i + c;
          f[0][v][lane] = used ? s.prev1[c][k - 1] : 0.0;
          f[1][v][lane] = used ? s.prev2[c][k - 1] : 0.0;
          f[2][v][lane] = used ? s.prev1[c][k] : 0.0;
          f[3][v][lane] = used ? s.prev2[c][k] : 0.0;
        }
      }
      h.y1[v] = T::laneLoad(f[2][v]);
      h.y2[v] = T::laneLoad(f[3][v]);
      // Read only once this band has stepped, by then it holds the old y2.
      h.y3[v] = T::laneSet1(0.0);
    }
    h.in1 = T::laneLoad(f[0][0]);
    h.in2 = T::laneLoad(f[1][0]);
  }

  static void storeHistory(const History& h, CascadeState& s) {
    alignas(64) double f[4][kVecs][kLanes];
    T::laneStore(f[0][0], h.in1);
    T::laneStore(f[1][0], h.in2);
    for (int v = 0; v < kVecs; ++v) {
      T::laneStore(f[2][v], h.y1[v]);
      T::laneStore(f[3][v], h.y2[v]);
    }
    for (int c = 0; c < 2; ++c) {
      s.prev1[c][0] = f[0][0][c];
      s.prev2[c][0] = f[1][0][c];
      for (int v = 0; v < kVecs; ++v) {
        for (int i = 0; i < kPairs; ++i) {
          const int k = bandOf(v, i);
          if (k > kBandCount) continue;
          s.prev1[c][k] = f[2][v][2 * i + c];
          s.prev2[c][k] = f[3][v][2 * i + c];
        }
      }
    }
  }

  // One step of every band; `active` masks the bands that take it (all in
  // the steady part, where Masked is false).
  template <bool Masked>
  static void step(const Lanes& l, History& h, const float* in, float* out, const Lane* active) {
    Lane y[kVecs];
    const Lane x0 = T::shiftIn(h.y1[kVecs - 1], in);
    y[0] = section(l.b0[0], l.b1[0], l.b2[0], l.na1[0], l.na2[0], x0, h.in1, h.in2, h.y1[0],
                   h.y2[0]);
#pragma GCC unroll 10
    for (int v = 1; v < kVecs; ++v) {
      y[v] = section(l.b0[v], l.b1[v], l.b2[v], l.na1[v], l.na2[v], h.y1[v - 1], h.y2[v - 1],
                     h.y3[v - 1], h.y1[v], h.y2[v]);
    }
    if (Masked) {
      h.in2 = T::laneSelect(active[0], h.in1, h.in2);
      h.in1 = T::laneSelect(active[0], x0, h.in1);
    } else {
      h.in2 = h.in1;
      h.in1 = x0;
    }
#pragma GCC unroll 10
    for (int v = 0; v < kVecs; ++v) {
      if (Masked) {
        h.y3[v] = T::laneSelect(active[v], h.y2[v], h.y3[v]);
        h.y2[v] = T::laneSelect(active[v], h.y1[v], h.y2[v]);
        h.y1[v] = T::laneSelect(active[v], y[v], h.y1[v]);
      } else {
        h.y3[v] = h.y2[v];
        h.y2[v] = h.y1[v];
        h.y1[v] = y[v];
      }
    }
    T::storeLastPair(out, h.y1[T::kLastVec]);
  }

  // Steps [from, to) where every band has a sample to work on.
  static void steady(const Lanes& l, History& history, const float* in, float* out, int from,
                     int to) {
    History h = history;  // a local copy the compiler can keep in registers
    for (int t = from; t < to; ++t) step<false>(l, h, in + 2 * t, out + 2 * t, nullptr);
    history = h;
  }

  // Steps [from, to) of the ramps, where the bands without a sample of this
  // stretch keep their histories. `step0` is the stretch step of index 0.
  static void ramp(const Lanes& l, History& h, const float* in, float* out, int from, int to,
                   int step0, int count) {
    for (int t = from; t < to; ++t) {
      const Lane newest = T::laneSet1(static_cast<double>(step0 + t));
      const Lane oldest = T::laneSet1(static_cast<double>(step0 + t - count));
      Lane active[kVecs];
      for (int v = 0; v < kVecs; ++v) {
        active[v] = T::laneBoth(T::laneCmpLe(l.bandIndex[v], newest),
                                T::laneCmpLt(oldest, l.bandIndex[v]));
      }
      step<true>(l, h, in + 2 * t, out + 2 * t, active);
    }
  }

  // The output stage of one sample, as the plain form has it; the meter keeps
  // the larger of its decayed peak and the level, ignoring a NaN level.
  static void emitOne(float yL, float yR, float g, float& peak, float* outL, float* outR,
                      bool replacing) {
    const float level = (__builtin_fabsf(yL) + __builtin_fabsf(yR)) * g * 0.5f;
    peak *= kDecay;
    peak = level > peak ? level : peak;
    if (replacing) {
      *outL = yL * g;
      *outR = yR * g;
    } else {
      *outL += yL * g;
      *outR += yR * g;
    }
  }

  struct DecayPowers {
    float lane[kFloats];  // lane j: decay over the kFloats - 1 - j samples after it
    float whole;          // decay over all kFloats samples
  };
  static constexpr DecayPowers decayPowers() {
    DecayPowers p{};
    float d = 1.0f;
    for (int j = kFloats - 1; j >= 0; --j) {
      p.lane[j] = d;
      d *= kDecay;
    }
    p.whole = d;
    return p;
  }

  // Gain, meter and output of `m` staged samples that go to outL/outR[0, m).
  static void emit(const float* stage, int m, GainState& gain, float invSampleRate, float& peak,
                   float* outL, float* outR, bool replacing, float* gains) {
    static constexpr DecayPowers kPowers = decayPowers();
    float g = gain.currentGain;
    const float target = gain.gainTarget;
    // Once a glide step no longer moves the gain it never will again.
    const bool still = g + (target - g) * invSampleRate * kGlideRate == g;
    if (!still) {
      for (int j = 0; j < m; ++j) {
        g = g + (target - g) * invSampleRate * kGlideRate;
        gains[j] = g;
      }
      gain.currentGain = g;
    }
    const Vec powers = T::loadu(kPowers.lane);
    const Vec half = T::set1(0.5f);
    const Vec steadyGain = T::set1(g);
    int j = 0;
    for (; j + kFloats <= m; j += kFloats) {
      Vec yL, yR;
      T::deinterleave(stage + 2 * j, yL, yR);
      const Vec gv = still ? steadyGain : T::loadu(gains + j);
      const Vec level = T::mul(T::mul(T::add(T::abs(yL), T::abs(yR)), gv), half);
      const float loudest = T::hmax(T::mul(level, powers));
      const float decayed = peak * kPowers.whole;
      peak = loudest > decayed ? loudest : decayed;
      const Vec oL = T::mul(yL, gv);
      const Vec oR = T::mul(yR, gv);
      if (replacing) {
        T::storeu(outL + j, oL);
        T::storeu(outR + j, oR);
      } else {
        T::storeu(outL + j, T::add(T::loadu(outL + j), oL));
        T::storeu(outR + j, T::add(T::loadu(outR + j), oR));
      }
    }
    for (; j < m; ++j) {
      emitOne(stage[2 * j], stage[2 * j + 1], still ? g : gains[j], peak, outL + j, outR + j,
              replacing);
    }
  }

  // Interleaves inputs [0, n) with the offset into pairs and zeroes pairs [n, padTo).
  static void stageInput(const float* inL, const float* inR, int n, int padTo, float* stage) {
    const Vec offset = T::set1(kInputOffset);
    int j = 0;
    for (; j + kFloats <= n; j += kFloats) {
      T::interleave(T::add(T::loadu(inL + j), offset), T::add(T::loadu(inR + j), offset),
                    stage + 2 * j);
    }
    for (; j < n; ++j) {
      stage[2 * j] = inL[j] + kInputOffset;
      stage[2 * j + 1] = inR[j] + kInputOffset;
    }
    for (; j < padTo; ++j) stage[2 * j] = stage[2 * j + 1] = 0.0f;
  }

  static void runShort(const CoefficientTable& t, CascadeState& s, GainState& gain, float& peak,
                       StereoBuffers buffers, int first, int count, bool replacing) {
    float g = gain.currentGain;
    const float target = gain.gainTarget;
    for (int n = first; n < first + count; ++n) {
      float y[2];
      for (int c = 0; c < 2; ++c) {
        double* p1 = s.prev1[c];
        double* p2 = s.prev2[c];
        double x = buffers.inputs[c][n] + kInputOffset;
        for (int k = 1; k <= kBandCount; ++k) {
          const double out = sectionScalar(t.b0[k], t.b1[k], t.b2[k], -t.a1[k], -t.a2[k], x,
                                           p1[k - 1], p2[k - 1], p1[k], p2[k]);
          p2[k - 1] = p1[k - 1];
          p1[k - 1] = x;
          x = out;
        }
        p2[kBandCount] = p1[kBandCount];
        p1[kBandCount] = x;
        y[c] = static_cast<float>(x);
      }
      g = g + (target - g) * t.invSampleRate * kGlideRate;
      emitOne(y[0], y[1], g, peak, buffers.outputs[0] + n, buffers.outputs[1] + n, replacing);
    }
    gain.currentGain = g;
  }

  static void run(const CoefficientTable& t, CascadeState& s, GainState& gain, float& peak,
                  StereoBuffers buffers, int first, int count, bool replacing) {
    if (count <= 0) return;
    if (count < kShortStretch) {
      runShort(t, s, gain, peak, buffers, first, count, replacing);
      return;
    }
    Lanes lanes;
    prepare(t, lanes);
    History h;
    loadHistory(s, h);
    alignas(64) float in[2 * kChunk];
    alignas(64) float out[2 * kChunk];
    alignas(64) float gains[kChunk];
    const float* inL = buffers.inputs[0] + first;
    const float* inR = buffers.inputs[1] + first;
    float* outL = buffers.outputs[0] + first;
    float* outR = buffers.outputs[1] + first;
    const int steps = count + kLag;
    // Steps of the stretch in [kLag, count) are steady; the others ramp.
    const int steadyFrom = kLag;
    const int steadyTo = high(count, kLag);
    for (int t0 = 0; t0 < steps; t0 += kChunk) {
      const int t1 = low(t0 + kChunk, steps);
      const int n = t1 - t0;
      // Inputs are all read before any output of this chunk is written, and
      // every output written lies before them, so the buffers may alias.
      stageInput(inL + t0, inR + t0, high(0, low(t1, count) - t0), n, in);
      const int a = low(t1, steadyFrom) - t0;
      const int b = high(t0, low(t1, steadyTo)) - t0;
      if (a > 0) ramp(lanes, h, in, out, 0, a, t0, count);
      if (b > high(a, 0)) steady(lanes, h, in, out, high(a, 0), b);
      if (n > high(b, high(a, 0))) ramp(lanes, h, in, out, high(b, high(a, 0)), n, t0, count);
      const int firstOut = high(t0, kLag);
      if (t1 > firstOut) {
        emit(out + 2 * (firstOut - t0), t1 - firstOut, gain, t.invSampleRate, peak,
             outL + (firstOut - kLag), outR + (firstOut - kLag), replacing, gains);
      }
    }
    storeHistory(h, s);
  }
};

}  // namespace dsp::wavefront
