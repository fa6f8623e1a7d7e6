/*
 * Keeps replaced devices sounding on the audio thread and mixes them into the running device's
 * output. An engine enters a slot through place, render plays it sub-block by sub-block, and it
 * leaves through retire and hand_back once its fade or silence is complete. The slots and
 * occupied_ change together, so the count matches the slots that hold an engine.
 */
#include "clap-plugins/tails.h"

#include <algorithm>
#include <cmath>

namespace hm {

void hand_back(SnapshotReturns& returns, SnapshotBox engine) {
  if (!engine) return;
  // A refused push returns the box; release() drops ownership so that its destructor doesn't free
  // the engine here.
  if (auto refused = returns.push(std::move(engine))) (void)refused->release();
}

bool keep_tail_note(const NoteEvent& e) {
  // The mask drops the MIDI channel, so 0x93 is treated as 0x90.
  const std::uint8_t kind = e.status & 0xF0;
  if (kind == 0x80) return true;
  if (kind == 0x90) return e.data2 == 0;
  if (kind == 0xB0) return e.data1 == 64 || e.data1 == 120 || e.data1 == 123;
  return false;
}

void TailSet::place(SnapshotBox replaced, SnapshotReturns& returns) {
  if (!replaced) return;
  std::size_t target = kTailSlots;
  for (std::size_t i = 0; i < kTailSlots && target == kTailSlots; ++i)
    if (!slots_[i].engine) target = i;
  if (target == kTailSlots) {
    target = 0;
    // Rendered counts of 500, 900, 900 and 100 pick slot 2, since >= moves on to the later tie.
    for (std::size_t i = 1; i < kTailSlots; ++i)
      if (slots_[i].rendered >= slots_[target].rendered) target = i;
    retire(target, returns);
  }
  slots_[target] = TailSlot{std::move(replaced), 0, 0};
  ++occupied_;
}

void TailSet::clear(SnapshotReturns& returns) {
  for (std::size_t i = 0; i < kTailSlots; ++i)
    if (slots_[i].engine) retire(i, returns);
}

void TailSet::retire(std::size_t i, SnapshotReturns& returns) {
  // The engine must be moved out first: resetting the slot while it still owned one would destroy
  // it on this thread.
  hand_back(returns, std::move(slots_[i].engine));
  slots_[i] = TailSlot{};
  --occupied_;
}

void TailSet::render(const TailBuffers& b, const ProcessContext& ctx, bool effect,
                     float sample_rate, SnapshotReturns& returns) {
  const std::size_t n = b.out_l.size();
  const double sr = sample_rate;
  for (std::size_t s = 0; s < kTailSlots; ++s) {
    TailSlot& t = slots_[s];
    if (!t.engine) continue;
    auto tl = b.tail_l.first(n);
    auto tr = b.tail_r.first(n);
    if (effect) {
      std::copy_n(b.dry_l.begin(), n, tl.begin());
      std::copy_n(b.dry_r.begin(), n, tr.begin());
    } else {
      std::fill(tl.begin(), tl.end(), 0.0f);
      std::fill(tr.begin(), tr.end(), 0.0f);
    }
    t.engine->device->process(tl, tr, ctx);
    if (effect) {
      // At 48 kHz x is 960 frames, so frame 240 has g = 0.75. The lower bound of 1 keeps the
      // division defined.
      const double x = std::max(1.0, kEffectCrossfadeS * sr);
      for (std::size_t i = 0; i < n; ++i) {
        const double g = 1.0 - std::min(1.0, static_cast<double>(t.rendered + i) / x);
        b.out_l[i] = static_cast<float>(tl[i] * g + b.out_l[i] * (1.0 - g));
        b.out_r[i] = static_cast<float>(tr[i] * g + b.out_r[i] * (1.0 - g));
      }
      t.rendered += n;
      t.quiet += n;
      if (static_cast<double>(t.rendered) >= x) retire(s, returns);
      continue;
    }
    const double h = kInstrumentHoldS * sr;
    const double d = std::max(1.0, kInstrumentFadeS * sr);
    float peak = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
      peak = std::max({peak, std::fabs(tl[i]), std::fabs(tr[i])});
      const double at = static_cast<double>(t.rendered + i);
      const double gain = at < h ? 1.0 : 1.0 - std::min(1.0, (at - h) / d);
      b.out_l[i] += static_cast<float>(tl[i] * gain);
      b.out_r[i] += static_cast<float>(tr[i] * gain);
    }
    t.rendered += n;
    // One sample at or above the level restarts the count for the whole sub-block. The peak is
    // taken before the gain, so the fade itself doesn't pass for silence.
    t.quiet = peak < kSilenceLevel ? t.quiet + n : 0;
    if (static_cast<double>(t.rendered) >= h + d ||
        (t.rendered >= kSilenceFrames && t.quiet >= kSilenceFrames))
      retire(s, returns);
  }
}

}  // namespace hm
