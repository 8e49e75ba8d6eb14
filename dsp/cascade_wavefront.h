// The cascade in lanes: slot i of vector v holds band i * V + v + 1, both
// channels of it in one (left, right) pair of doubles, and the bands of slot
// i work on sample n - i * V while those of slot 0 take sample n. Within one
// step the vectors run one after another, each taking the previous one's
// output; the last band of a slot hands its output to the first of the next
// slot V steps later, through a short line on the stack. So the steps are
// independent but for each band's own state, and the states of all bands
// stay in registers. The ramps in and out are whole steps too, the slot
// without samples given its state back after them. Stretches too short for
// the lanes run sample by sample through the bands, both channels of a band
// in one 128-bit pair.
//
// This header is compiled once per instruction set, each time with a traits
// type local to that translation unit, so no code is shared between them.
// For the same reason it calls nothing but the traits and builtins.
#pragma once

#include "dsp/cascade.h"
#include "dsp/cascade_output_stage.h"

namespace dsp::wavefront {

constexpr int kChunk = 128;  // steps staged at once on the stack
// Below this many samples the ramps in and out of the lanes cost more than
// they save, and each sample runs through the bands one after another.
constexpr int kShortStretch = 24;
// The last two values of each signal, which the state keeps.
constexpr int kTail = 2;

// Which vectors run every slot in the shelf's form (a vector that holds a
// shelf does), worked out by the compiler alone: a call of the band-shape rule
// at run time, as an unoptimised build makes, would compile a copy of it for
// this instruction set that the linker could keep for every caller.
template <int kVecs, int kPairs>
struct ShelfForms {
  bool of[kVecs] = {};
  constexpr ShelfForms() {
    for (int v = 0; v < kVecs; ++v) {
      for (int i = 0; i < kPairs; ++i) {
        if (shapeOfBand(i * kVecs + v + 1) != BandShape::Peaking) of[v] = true;
      }
    }
  }
};

template <class T>
struct Kernel {
  // The cascade runs on vectors of doubles: Lane in the lanes, Pair (the
  // two channels of one band) in short stretches.
  using Lane = typename T::Lane;
  using Pair = typename T::Pair;
  using Out = OutputStage<T>;
  static constexpr int kVecs = T::kVecs;
  static constexpr int kLanes = T::kLanes;
  static constexpr int kPairs = kLanes / 2;
  static_assert(kVecs * kPairs >= kBandCount, "every band needs a slot");
  static_assert((kBandCount - 1) % kVecs == kVecs - 1 && (kBandCount - 1) / kVecs == kPairs - 1,
                "band 10 is the last slot of the last vector");
  static_assert(kPairs <= 2, "the line hands on from one slot to one other");
  // Steps from band 1 taking a sample to band 10 giving it out.
  static constexpr int kLag = (kPairs - 1) * kVecs;
  static_assert(kShortStretch > kLag + kTail && kLag >= kTail, "the lanes have a steady part");

  struct Lanes {
    Lane na1[kVecs], na2[kVecs], e0[kVecs], e1[kVecs], e2[kVecs];
  };
  struct History {
    Lane w1[kVecs], w2[kVecs];
  };

  static int low(int a, int b) { return a < b ? a : b; }
  static constexpr int bandOf(int v, int i) { return i * kVecs + v + 1; }
  static constexpr ShelfForms<kVecs, kPairs> kShelfForms{};
  static constexpr bool shelfForm(int v) { return kShelfForms.of[v]; }

  // The sections, each the identity plus a correction, as in the table:
  //   w = x + na1·w1 + na2·w2,   y = x + e0·w + e1·w1 + e2·w2.
  // The feedback sum p needs only the state, so it is ready before x comes,
  // and x meets one add on its way into w and two operations on its way to
  // y. mulAdd fuses where the instruction set can; a flat band's
  // corrections are 0, so its y is x, bit for bit, fused or not.
  //
  // A bell's b1 is its a1 and its b2 is a2 - e0, so its correction is
  // e0·(w - w2), where w - w2 is taken as x + (p - w2): p and w2 are close
  // in the low resonant bands, so p - w2 loses nothing there.
  template <class V>
  static V bell(V na1, V na2, V e0, V x, V w1, V w2, V& w) {
    const V p = T::mulAdd(na1, w1, T::mul(na2, w2));
    w = T::add(x, p);
    return T::mulAdd(e0, T::add(x, T::sub(p, w2)), x);
  }
  template <class V>
  static V shelf(V na1, V na2, V e0, V e1, V e2, V x, V w1, V w2, V& w) {
    const V p = T::mulAdd(na1, w1, T::mul(na2, w2));
    w = T::add(x, p);
    const V r = T::mulAdd(e1, w1, T::mul(e2, w2));
    return T::mulAdd(e0, w, T::add(x, r));
  }

  static void prepare(const CoefficientTable& t, Lanes& lanes) {
    for (int v = 0; v < kVecs; ++v) {
      const double* c[5][kPairs];
      for (int i = 0; i < kPairs; ++i) {
        const CoefficientTable::SectionForm& f = t.form[bandOf(v, i)];
        c[0][i] = f.na1;
        c[1][i] = f.na2;
        c[2][i] = f.e0;
        c[3][i] = f.e1;
        c[4][i] = f.e2;
      }
      lanes.na1[v] = T::laneLoadPairs(c[0]);
      lanes.na2[v] = T::laneLoadPairs(c[1]);
      lanes.e0[v] = T::laneLoadPairs(c[2]);
      lanes.e1[v] = T::laneLoadPairs(c[3]);
      lanes.e2[v] = T::laneLoadPairs(c[4]);
    }
  }

  static void loadHistory(const CascadeState& s, History& h) {
    for (int v = 0; v < kVecs; ++v) {
      const double* w1[kPairs];
      const double* w2[kPairs];
      for (int i = 0; i < kPairs; ++i) {
        w1[i] = s.w1[bandOf(v, i)];
        w2[i] = s.w2[bandOf(v, i)];
      }
      h.w1[v] = T::laneLoadPairs(w1);
      h.w2[v] = T::laneLoadPairs(w2);
    }
  }

  static void storeHistory(const History& h, CascadeState& s) {
    for (int v = 0; v < kVecs; ++v) {
      double* w1[kPairs];
      double* w2[kPairs];
      for (int i = 0; i < kPairs; ++i) {
        w1[i] = s.w1[bandOf(v, i)];
        w2[i] = s.w2[bandOf(v, i)];
      }
      T::laneStorePairs(w1, h.w1[v]);
      T::laneStorePairs(w2, h.w2[v]);
    }
  }

  // Vector v of one step, on its input x.
  static Lane vector(const Lanes& l, History& h, int v, Lane x) {
    Lane w;
    const Lane y = shelfForm(v) ? shelf(l.na1[v], l.na2[v], l.e0[v], l.e1[v], l.e2[v], x, h.w1[v], h.w2[v], w)
                                : bell(l.na1[v], l.na2[v], l.e0[v], x, h.w1[v], h.w2[v], w);
    h.w2[v] = h.w1[v];
    h.w1[v] = w;
    return y;
  }

  // Steps [0, n): step t has slot 0 take in[t] and slot 1 the line's pair
  // line[t], and hands the last vector's slot 0 on to line[t + kLag]. Within
  // a step each vector waits for the one before, so kInterleave steps run
  // together, each one vector behind the one before it: the processor
  // always has another step's work to do while one waits.
  static constexpr int kInterleave = T::kInterleave;
  static void steady(const Lanes& l, History& history, const float* in, double (*line)[2], float* out, int n) {
    History h = history;  // a local copy the compiler can keep in registers
    auto finish = [&](int t, Lane y) {
      if constexpr (kPairs > 1) T::storeFirstPair(line[t + kLag], y);
      T::storeLastPair(out + 2 * t, y);
    };
    int t = 0;
    for (; t + kInterleave <= n; t += kInterleave) {
      Lane x[kInterleave];
#pragma GCC unroll 8
      for (int j = 0; j < kInterleave; ++j) x[j] = T::shiftIn(line[t + j], in + 2 * (t + j));
#pragma GCC unroll 16
      for (int phase = 0; phase < kVecs + kInterleave - 1; ++phase) {
#pragma GCC unroll 8
        for (int j = 0; j < kInterleave; ++j) {
          const int v = phase - j;
          if (v >= 0 && v < kVecs) x[j] = vector(l, h, v, x[j]);
          if (v == kVecs - 1) finish(t + j, x[j]);
        }
      }
    }
    for (; t < n; ++t) {
      Lane a = T::shiftIn(line[t], in + 2 * t);
#pragma GCC unroll 10
      for (int v = 0; v < kVecs; ++v) a = vector(l, h, v, a);
      finish(t, a);
    }
    history = h;
  }

  // Step t alone, keeping each vector's output in kept.
  static void keptStep(const Lanes& l, History& h, const float* in, double (*line)[2], float* out, int t, Lane* kept) {
    Lane x = T::shiftIn(line[t], in + 2 * t);
#pragma GCC unroll 10
    for (int v = 0; v < kVecs; ++v) kept[v] = x = vector(l, h, v, x);
    if constexpr (kPairs > 1) T::storeFirstPair(line[t + kLag], x);
    T::storeLastPair(out + 2 * t, x);
  }

  // One sample through bands K to 10, its signals kept as the newest in
  // slot `newest` of the state: the whole of a short stretch, where x stays
  // in a register from band to band.
  template <int K = 1>
  static Pair throughBands(const CoefficientTable& t, CascadeState& s, Pair x, int newest) {
    if constexpr (K == 1) T::pairStore(s.y[newest][0], x);
    if constexpr (K > kBandCount) {
      return x;
    } else {
      const CoefficientTable::SectionForm& f = t.form[K];
      const Pair w1 = T::pairLoad(s.w1[K]);
      const Pair w2 = T::pairLoad(s.w2[K]);
      Pair w;
      constexpr bool kShelf = shelfForm((K - 1) % kVecs);
      const Pair y = kShelf ? shelf(T::pairLoad(f.na1), T::pairLoad(f.na2), T::pairLoad(f.e0), T::pairLoad(f.e1),
                                    T::pairLoad(f.e2), x, w1, w2, w)
                            : bell(T::pairLoad(f.na1), T::pairLoad(f.na2), T::pairLoad(f.e0), x, w1, w2, w);
      T::pairStore(s.w2[K], w1);
      T::pairStore(s.w1[K], w);
      T::pairStore(s.y[newest][K], y);
      return throughBands<K + 1>(t, s, y, newest);
    }
  }

  // Slot 0's pairs of `kept` into signal slot `slot` of the state, or slot 1's.
  static void keepSlot(CascadeState& s, int slot, const Lane* kept, bool second) {
    for (int v = 0; v < kVecs; ++v) {
      double* y = s.y[slot][bandOf(v, second ? 1 : 0)];
      if (second) {
        T::storeSecondPair(y, kept[v]);
      } else {
        T::storeFirstPair(y, kept[v]);
      }
    }
  }

  static void run(const CoefficientTable& t, CascadeState& s, GainState& gain, float& peak, StereoBuffers buffers,
                  int first, int count, bool replacing) {
    if (count <= 0) return;
    const float* inL = buffers.inputs[0] + first;
    const float* inR = buffers.inputs[1] + first;
    float* outL = buffers.outputs[0] + first;
    float* outR = buffers.outputs[1] + first;
    alignas(64) float gains[kChunk];
    // Every input of a sample is read before any output is written, so the
    // buffers may alias: a short stretch takes each sample's inputs first,
    // and the lanes' outputs trail their inputs by kLag samples.
    if (count < kShortStretch) {
      float g = gain.currentGain;
      const float target = gain.gainTarget;
      for (int j = 0; j < count; ++j) {
        s.newest ^= 1;
        const Pair y = throughBands(t, s, T::pairFromFloats(inL[j] + kInputOffset, inR[j] + kInputOffset), s.newest);
        float out[2];
        T::pairToFloats(y, out);
        g = glideStep(g, target, t.invSampleRate);
        Out::emitOne(out[0], out[1], g, peak, outL + j, outR + j, replacing);
      }
      gain.currentGain = g;
      return;
    }

    Lanes lanes;
    prepare(t, lanes);
    History h;
    loadHistory(s, h);
    s.newest ^= count & 1;  // as if kept sample by sample, so that a split changes no bit
    alignas(64) float stage[2 * kChunk];
    alignas(64) float out[2 * kChunk];
    // line[j] is what step j - kLag of the chunk handed on; the ramp out
    // reads and writes up to kLag past a whole chunk.
    alignas(16) double line[kChunk + 2 * kLag][2];

    // Ramp in: kLag whole steps on the first samples, slot 1 on zeros; then
    // slot 1 gets back the state it had, as if it had not stepped.
    {
      const History before = h;
      Out::stageInput(inL, inR, kLag, stage);
      for (int j = 0; j < kLag; ++j) line[j][0] = line[j][1] = 0.0;
      steady(lanes, h, stage, line, out, kLag);
      for (int v = 0; v < kVecs; ++v) {
        h.w1[v] = T::firstFromSecondFrom(h.w1[v], before.w1[v]);
        h.w2[v] = T::firstFromSecondFrom(h.w2[v], before.w2[v]);
      }
    }

    // Steady: step t has slot 0 take sample t and band 10 give out sample
    // t - kLag. The last kTail steps keep what every vector gives out, slot
    // 0's last two outputs, which the state keeps.
    Lane kept[kTail][kVecs];
    int n = kLag;  // the ramp in handed on from line[kLag]
    for (int t0 = kLag; t0 < count; t0 += n) {
      // The line goes on where the last chunk left it.
      for (int j = 0; j < kLag; ++j) T::pairStore(line[j], T::pairLoad(line[n + j]));
      n = low(kChunk, count - t0);
      if (count - t0 - n > 0 && count - t0 - n < kTail) n -= kTail;  // the kept steps in one chunk
      Out::stageInput(inL + t0, inR + t0, n, stage);
      const int plain = t0 + n == count ? n - kTail : n;
      steady(lanes, h, stage, line, out, plain);
      for (int j = plain; j < n; ++j) {
        const int tail = j - plain;
        keptStep(lanes, h, stage, line, out, j, kept[tail]);
        // The input pair as the lanes took it, offset and all.
        const int slot = s.newest ^ (kTail - 1 - tail);
        T::pairStore(s.y[slot][0], T::pairFromFloats(stage[2 * j], stage[2 * j + 1]));
        keepSlot(s, slot, kept[tail], false);
      }
      Out::emit(out, n, gain, t.invSampleRate, peak, outL + t0 - kLag, outR + t0 - kLag, replacing, gains);
    }

    // Ramp out: kLag whole steps for slot 1's last samples, slot 0 on zeros;
    // then slot 0 gets back the state it had.
    {
      const History before = h;
      for (int j = 0; j < 2 * kLag; ++j) stage[j] = 0.0f;
      for (int j = 0; j < kLag; ++j) {
        if (j < kLag - kTail) {
          keptStep(lanes, h, stage, line + n, out, j, kept[0]);
        } else {
          keptStep(lanes, h, stage, line + n, out, j, kept[j - (kLag - kTail)]);
          keepSlot(s, s.newest ^ (kLag - 1 - j), kept[j - (kLag - kTail)], true);
        }
      }
      for (int v = 0; v < kVecs; ++v) {
        h.w1[v] = T::firstFromSecondFrom(before.w1[v], h.w1[v]);
        h.w2[v] = T::firstFromSecondFrom(before.w2[v], h.w2[v]);
      }
      Out::emit(out, kLag, gain, t.invSampleRate, peak, outL + count - kLag, outR + count - kLag, replacing, gains);
    }
    storeHistory(h, s);
  }
};

}  // namespace dsp::wavefront
