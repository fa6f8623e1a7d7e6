// Druvon's block render: kit pick-up, note events into voices, and the kit bus.
#include <algorithm>
#include <cmath>

#include "engine/dsp/druvon/device/druvon_device.h"
#include "engine/util/numerics.h"
#include "engine/util/vector_clones.h"

namespace hm {

namespace {

// Notes a kit without a pad of their own plays on a partner's pad.
constexpr std::pair<std::uint8_t, std::uint8_t> kDrumNoteFallback[] = {
    {35, 36}, {40, 38}, {43, 41}, {44, 42}, {47, 45}, {50, 48}, {53, 51}, {57, 49}, {59, 51}};

// A kit choke as a group: 0 is group 100, a negative one no group.
std::int64_t kit_choke_group(const KitPad& pad) {
  // note_on reads 0 as no group, so a kit's own group 0 has to move to another number.
  if (!pad.choke || *pad.choke < 0) return 0;
  return *pad.choke == 0 ? 100 : *pad.choke;
}

float peak_of(const float* a, const float* b, std::size_t n) {
  float p = 0.0f;
  for (std::size_t i = 0; i < n; ++i) p = nan_max(p, nan_max(std::fabs(a[i]), std::fabs(b[i])));
  return p;
}

}  // namespace

// One xorshift step. Its top 24 bits, which a float holds exactly, give a value from 0 up to but
// not including 1.
float DruvonDevice::draw() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return static_cast<float>(rng_ >> 8) * 0x1p-24f;
}

// A rate is one over the fade's length in frames, and 0 means no fade. A fade can only get faster:
// a voice already leaving over 4 ms is not slowed by a later request for 8 ms.
void DruvonDevice::give_fade(DruvonVoice& v, float rate) {
  if (v.fade_rate == 0.0f || v.fade_rate < rate) v.fade_rate = rate;
}

// Runs at the start of a block. Voices hold a pad index, which has meaning only for the kit they
// began on, so after a change the sounding ones are marked old and fade over 8 ms. Only one
// previous kit is kept, hence voices still on an even older one are cut first.
void DruvonDevice::take_up_kit() {
  const KitSlot::View view = slot_->current();
  if (view.kit == kit_) {
    // The same kit may come under a newer publication number; taking it up lets release_old_kits
    // move forward.
    kit_pub_ = view.publication;
    return;
  }
  if (prev_kit_)
    for (auto& v : voices_)
      if (v.active && v.old_kit) v = DruvonVoice{};
  const float fade = 1.0f / std::max(rate_ * 0.008f, 1.0f);
  for (auto& v : voices_) {
    if (!v.active) continue;
    v.old_kit = 1;
    give_fade(v, fade);
  }
  prev_kit_ = kit_;
  prev_pub_ = kit_pub_;
  kit_ = view.kit;
  kit_pub_ = view.publication;
  // Gains are stored in the kit's own mic order, so this must follow the change of kit_.
  refresh_mic_gains();
}

void DruvonDevice::release_old_kits() {
  // The oldest publication still read: the previous kit while old voices play it.
  slot_->release_before(prev_kit_ ? prev_pub_ : kit_pub_);
}

// Renders in chunks of at most kChunk frames. Voice rendering is split at note events so that each
// hit starts on its frame, while the bus runs once on every finished chunk. If the spans differ in
// length, the shorter one sets the frame count and the rest stays silent.
void DruvonDevice::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  // From here on update_kit_bus no longer jumps to a new output level; kit_bus ramps to it.
  started_ = true;
  const std::size_t frames = std::min(left.size(), right.size());
  std::fill(left.begin(), left.end(), 0.0f);
  std::fill(right.begin(), right.end(), 0.0f);
  take_up_kit();

  std::size_t next_event = 0;
  const auto events = ctx.events;
  // The second condition lets a block of zero frames through once, so that its events are still
  // handled.
  for (std::size_t c = 0; c < frames || (c == 0 && frames == 0); c += kChunk) {
    const std::size_t n = std::min(kChunk, frames - c);
    const bool last = c + n >= frames;
    std::fill_n(room_send_l_.begin(), n, 0.0f);
    std::fill_n(room_send_r_.begin(), n, 0.0f);
    std::size_t pos = 0;
    // The last chunk also takes events at or past the block's end, so none is dropped. With a
    // chunk of 64 frames starting at 0, an event at offset 10 has frames 0 to 9 rendered before it
    // and 10 to 63 after. An event that lies before pos is handled at pos, as rendered frames are
    // not redone.
    while (next_event < events.size() && (events[next_event].offset < c + n || last)) {
      const NoteEvent& e = events[next_event++];
      const std::size_t p = std::min<std::size_t>(e.offset > c ? e.offset - c : 0, n);
      if (p > pos) {
        render_voices(left.data() + c + pos, right.data() + c + pos, p - pos, pos, ctx);
        pos = p;
      }
      handle_event(e);
    }
    if (n > pos) render_voices(left.data() + c + pos, right.data() + c + pos, n - pos, pos, ctx);
    kit_bus(left.data() + c, right.data() + c, n, ctx);
    if (frames == 0) break;
  }

  // The note meters gather over one block, so they are cleared right after they are published.
  taps_->taps[0].write_block(note_meters_[0].data(), 128);
  taps_->taps[1].write_block(note_meters_[1].data(), 128);
  note_meters_[0].fill(0.0f);
  note_meters_[1].fill(0.0f);
  std::size_t active = 0;
  for (const auto& v : voices_) active += v.active;
  taps_->set_value(kReadVoices, static_cast<float>(active));
  const std::uint64_t key = slot_->key.load(std::memory_order_relaxed);
  // Reads 1 when the playing kit has the slot's key, 0.5 while a key is set but that kit is not
  // playing yet, and 0 without a key.
  taps_->set_value(kReadKit, kit_ && kit_->key == key ? 1.0f : (key != 0 ? 0.5f : 0.0f));
  release_old_kits();
}

// The channel bits are masked off, so every channel plays the kit. A note-on with velocity 0
// counts as a note-off, as MIDI defines it.
void DruvonDevice::handle_event(const NoteEvent& raw) {
  const NoteEvent e = seven_bit_data(raw);
  const std::uint8_t kind = e.status & 0xF0;
  if (kind == 0x90 && e.data2 > 0) {
    if (kit_) note_on(e.data1, e.data2);
  } else if (kind == 0x80 || kind == 0x90) {
    if (kit_) note_off(e.data1);
  } else if (kind == 0xB0 && e.data1 == 120) {
    // Controller 120, all sound off, fades every voice over 4 ms. Controller 123, all notes off,
    // only moves voices of gated pads to stage 3; the others ring on.
    const float fade = 1.0f / (rate_ * 0.004f);
    for (auto& v : voices_)
      if (v.active) give_fade(v, fade);
  } else if (kind == 0xB0 && e.data1 == 123) {
    for (auto& v : voices_)
      if (v.active && pad_settings_[v.note].gated && v.stage != 3) v.stage = 3;
  }
}

void DruvonDevice::note_off(std::uint8_t note) {
  // The lookup must match note_on, or a release would miss the pad its hit started. A pad of the
  // note's own wins: 35 goes to 36 only in a kit without a pad on 35.
  std::uint16_t i = kit_->note_map[note & 0x7F];
  if (i == kNoKitPad)
    for (const auto& [from, to] : kDrumNoteFallback)
      if (from == note) i = kit_->note_map[to];
  if (i == kNoKitPad || i >= kit_->pads.size()) return;
  const std::uint8_t pn = kit_->pads[i].note;
  if (!pad_settings_[pn].gated) return;
  for (auto& v : voices_)
    if (v.active && v.note == pn && v.stage != 3) v.stage = 3;
}

// Returns an index into the layer's round robins, 0 when there are fewer than two. A fixed choice
// comes before the random mode, and that before the cycle.
std::uint16_t DruvonDevice::pick_round_robin(const KitLayer& layer, std::size_t layer_index, std::uint8_t pn,
                                             std::uint8_t hit) {
  const std::size_t count = layer.round_robins.size();
  // Each note has 16 slots of history, and layers from the sixteenth on share the last. Note 38,
  // layer 2 uses slot 610.
  const std::size_t slot = static_cast<std::size_t>(pn) * 16 + std::min<std::size_t>(layer_index, 15);
  std::size_t rr = 0;
  if (count < 2) {
    rr = 0;
  } else if (hit > 0) {
    // Fixed choices count from 1; one past the end plays the last round robin.
    rr = std::min<std::size_t>(hit - 1, count - 1);
  } else if (kit_values_[kKitRrMode] > 0.5f) {
    const float u = draw();
    // Draws from one fewer than there are and steps over the last one played, so no hit repeats
    // it. With four and last = 1, draws 0, 1, 2 become 0, 2, 3. The modulo catches a product that
    // rounds up to count - 1.
    const std::size_t r = static_cast<std::size_t>(static_cast<float>(count - 1) * u) % (count - 1);
    const std::size_t last = rr_last_[slot];
    rr = r < std::min(last, count) ? r : std::min(r + 1, count - 1);
  } else {
    std::size_t k = rr_cycle_[slot];
    // The counter outlives a kit change, so it may lie beyond a layer with fewer round robins.
    if (k >= count) k %= count;
    rr_cycle_[slot] = static_cast<std::uint16_t>(k + 1 == count ? 0 : k + 1);
    rr = k;
  }
  rr_last_[slot] = static_cast<std::uint16_t>(rr);
  return static_cast<std::uint16_t>(rr);
}

// Starts one voice for a hit; handle_event has already checked that a kit is there. The choke,
// same-pad and polyphony passes only start fades, so older voices end without a cut, and they run
// before a slot is chosen. A hit without a pad, or on a pad without layers, changes nothing.
void DruvonDevice::note_on(std::uint8_t note, std::uint8_t velocity) {
  note &= 0x7F;
  std::uint16_t i = kit_->note_map[note];
  if (i == kNoKitPad)
    for (const auto& [from, to] : kDrumNoteFallback)
      if (from == note) i = kit_->note_map[to];
  if (i == kNoKitPad || i >= kit_->pads.size()) return;
  const KitPad& pad = kit_->pads[i];
  if (pad.layers.empty()) return;
  const std::uint8_t pn = pad.note;
  const PadSettings& ps = pad_settings_[pn];

  std::uint32_t delay = 0;
  // Humanizing can only delay a hit, since an earlier start would lie in the past. A setting of 10
  // ms with a draw of 0.5 gives 240 frames at 48 kHz.
  if (kit_values_[kKitHumanizeMs] > 0.0f)
    delay = saturating_cast<std::uint32_t>(kit_values_[kKitHumanizeMs] * draw() * 0.001f * rate_);
  float vf = velocity;
  // At a setting of 1 the velocity moves by up to 24 either way: 100 with a draw of 0.75 becomes
  // 112.
  if (kit_values_[kKitHumanizeVel] > 0.0f)
    vf = std::round(static_cast<float>(velocity) + kit_values_[kKitHumanizeVel] * (2.0f * draw() - 1.0f) * 24.0f);

  // A pad setting of -1 defers to the kit's group, and 0 chokes nothing. Voices of the same pad
  // are spared, so repeated hits overlap, and old-kit voices are skipped because their pad index
  // belongs to another kit.
  std::int64_t group = ps.choke;
  if (group == -1) group = kit_choke_group(pad);
  if (group != 0) {
    const float fade = 1.0f / std::max(rate_ * 0.0025f, 1.0f);
    for (auto& v : voices_) {
      if (!v.active || v.old_kit || v.note == pn) continue;
      std::int64_t g = pad_settings_[v.note].choke;
      if (g == -1) g = v.pad < kit_->pads.size() ? kit_choke_group(kit_->pads[v.pad]) : 0;
      if (g == group) give_fade(v, fade);
    }
  }
  // Humanizing may leave the MIDI range; the clamp brings the velocity back to 1 to 127 before
  // layers are compared.
  const int v = static_cast<int>(std::clamp(vf, 1.0f, 127.0f));

  const float limit_fade = 1.0f / std::max(rate_ * 0.004f, 1.0f);
  std::array<std::pair<std::uint64_t, std::size_t>, kVoices> same{};
  std::size_t same_count = 0;
  for (std::size_t s = 0; s < kVoices; ++s) {
    const auto& w = voices_[s];
    if (w.active && !w.old_kit && w.fade_rate == 0.0f && w.note == pn) same[same_count++] = {w.serial, s};
  }
  // Sorted by serial, all but the two newest voices of this pad fade, so the new hit makes three.
  // With serials 5, 8 and 9, only 5 fades.
  if (same_count >= 3) {
    std::sort(same.begin(), same.begin() + static_cast<std::ptrdiff_t>(same_count));
    for (std::size_t k = 0; k + 2 < same_count; ++k) give_fade(voices_[same[k].second], limit_fade);
  }

  // Voices already fading do not count. At the limit the quietest remaining one fades, the older
  // on a tie, and goes on sounding for up to 4 ms beside the new hit.
  std::size_t sounding = 0;
  for (const auto& w : voices_) sounding += w.active && w.fade_rate == 0.0f;
  if (static_cast<float>(sounding) >= std::trunc(kit_values_[kKitPolyphony])) {
    DruvonVoice* quietest = nullptr;
    for (auto& w : voices_) {
      if (!w.active || w.fade_rate != 0.0f) continue;
      if (!quietest || w.env * w.vel_gain < quietest->env * quietest->vel_gain ||
          (w.env * w.vel_gain == quietest->env * quietest->vel_gain && w.serial < quietest->serial))
        quietest = &w;
    }
    if (quietest) give_fade(*quietest, limit_fade);
  }

  DruvonVoice* slot = nullptr;
  for (auto& w : voices_)
    if (!w.active) {
      slot = &w;
      break;
    }
  // With every slot taken, the quietest voice is replaced at once, its fade counted in.
  if (!slot) {
    slot = &voices_[0];
    for (auto& w : voices_)
      if (w.env * w.fade < slot->env * slot->fade) slot = &w;
  }

  const std::size_t layers = pad.layers.size();
  // The first layer whose range holds the velocity wins. Outside all ranges, a velocity below the
  // first layer takes that one and any other takes the last, even in a gap between two layers.
  std::size_t g = layers;
  for (std::size_t k = 0; k < layers; ++k)
    if (pad.layers[k].vel_lo <= v && v <= pad.layers[k].vel_hi) {
      g = k;
      break;
    }
  if (g == layers) g = v < pad.layers[0].vel_lo ? 0 : layers - 1;

  float layer_gain = 1.0f, xfade_gain = 0.0f;
  std::size_t second = g;
  std::uint8_t layer_count = 1;
  const float w = kit_values_[kKitLayerXfade];
  // The crossfade zone is w velocities wide, centred half a step between two layers. With w = 10
  // and layers 1-64 and 65-127, velocity 66 lies 1.5 above the border at 64.5, so x = 0.65. The
  // gains are its square root and that of 0.35, about 0.81 and 0.59, whose squares add up to 1 and
  // hold the power steady.
  if (w > 0.5f) {
    const float fv = static_cast<float>(v);
    float x = -1.0f;
    if (const float d = fv - (pad.layers[g].vel_lo - 0.5f); g > 0 && d < w / 2.0f) {
      x = std::clamp(d / w + 0.5f, 0.0f, 1.0f);
      second = g - 1;
    } else if (const float d2 = (pad.layers[g].vel_hi + 0.5f) - fv; g + 1 < layers && d2 < w / 2.0f) {
      x = std::clamp(d2 / w + 0.5f, 0.0f, 1.0f);
      second = g + 1;
    }
    if (x >= 0.0f) {
      layer_gain = std::sqrt(x);
      xfade_gain = std::sqrt(1.0f - x);
      layer_count = 2;
    }
  }
  const std::uint16_t rr = pick_round_robin(pad.layers[g], g, pn, ps.hit);
  const std::uint16_t xrr = layer_count == 2 ? pick_round_robin(pad.layers[second], second, pn, ps.hit) : 0;

  // Velocity is measured against the top of its own layer, since a louder layer has its own
  // samples. With vel_hi 64 and full sensitivity, velocity 32 gives 0.5^1.2, about 0.44. The floor
  // of 1 prevents a division by zero.
  const float vel_gain =
      std::pow(std::min(static_cast<float>(v) / std::max<float>(pad.layers[g].vel_hi, 1.0f), 1.0f), ps.vel_sens * 1.2f);
  double tail = std::max(0.0, pad.layers[g].round_robins.empty() ? 0.0 : pad.layers[g].round_robins[rr].duration_s);
  if (layer_count == 2 && !pad.layers[second].round_robins.empty())
    tail = std::max(tail, pad.layers[second].round_robins[xrr].duration_s);
  // Mute wins over solo. A silenced hit still takes a voice and moves the round robins on.
  const float level = ps.mute || (any_solo_ && !ps.solo) ? 0.0f : ps.level;

  DruvonVoice& out = *slot;
  // Clearing the whole slot keeps a replaced voice's fade and old-kit mark out of the new one.
  out = DruvonVoice{};
  out.layer_gain = layer_gain;
  out.xfade_gain = xfade_gain;
  out.pos_s = ps.start_s;
  // Positions count in seconds of sample, so at 48 kHz an octave up advances 2/48000 s per frame.
  out.step = ps.pitch / rate_;
  out.tail_s = tail;
  out.serial = ++serial_;
  out.layer = static_cast<std::uint16_t>(g);
  out.xfade_layer = static_cast<std::uint16_t>(second);
  out.rr = rr;
  out.xfade_rr = xrr;
  out.vel_gain = vel_gain;
  out.delay = delay;
  out.gain_l = ps.pan_l * level;
  out.gain_r = ps.pan_r * level;
  const float pi = 3.14159265f;
  // The tangent grows without bound towards half the sample rate, so cutoffs stop at 0.45 of it,
  // 21600 Hz at 48 kHz.
  out.lp_g = std::tan(pi * std::min(ps.lowpass_hz, 0.45f * rate_) / rate_);
  out.hp_g = std::tan(pi * std::min(ps.highpass_hz, 0.45f * rate_) / rate_);
  out.pad = i;
  out.note = pn;
  out.layer_count = layer_count;
  out.active = 1;

  hit_count_ = (hit_count_ + 1) % 1000000;
  taps_->set_value(kReadNote, pn);
  taps_->set_value(kReadLayer, static_cast<float>(g));
  taps_->set_value(kReadRr, rr);
  taps_->set_value(kReadHits, static_cast<float>(hit_count_));
}

// Processes one chunk of the mix in place, in a fixed order of stages. In raw mode the settings
// read through value() are 0, which turns the coloring stages off; the output level reads
// kit_values_ directly and still applies.
HM_VECTOR_CLONES void DruvonDevice::kit_bus(float* left, float* right, std::size_t n, const ProcessContext& ctx) {
  const auto value = [&](KitValue k) { return raw_ ? 0.0f : kit_values_[k]; };
  // 1. EQ: glides toward its targets and is skipped while every gain rests at 0.
  const std::array<float, 4> targets = {value(kKitBusLow), value(kKitBusMid), value(kKitBusPresence),
                                        value(kKitBusAir)};
  bool any = false;
  for (std::size_t b = 0; b < 4; ++b) any = any || std::fabs(targets[b]) > 0.005f || std::fabs(bus_eq_gains_[b]) > 0.005f;
  if (any) {
    bool moved = false;
    for (std::size_t b = 0; b < 4; ++b) {
      const float before = bus_eq_gains_[b];
      const float d = targets[b] - before;
      // Moves 35 percent of the way per chunk and snaps when within 0.01. From 0 to a target of 6
      // it goes 2.1, then 3.465.
      bus_eq_gains_[b] = std::fabs(d) < 0.01f ? targets[b] : before + 0.35f * d;
      moved = moved || bus_eq_gains_[b] != before;
    }
    if (moved) {
      static constexpr BiquadKind kinds[] = {BiquadKind::LowShelf, BiquadKind::Peak, BiquadKind::Peak,
                                             BiquadKind::HighShelf};
      static constexpr float hz[] = {90.0f, 450.0f, 3500.0f, 10000.0f};
      static constexpr float q[] = {0.7f, 0.9f, 0.8f, 0.7f};
      for (std::size_t b = 0; b < 4; ++b) {
        if (std::fabs(bus_eq_gains_[b]) < 0.005f) {
          // Entries b and b + 4 are the same band for the two channels, so they change together.
          bus_eq_[b] = bus_eq_[b + 4] = Biquad{};
        } else {
          bus_eq_[b].coeffs = bus_eq_[b + 4].coeffs = biquad_design(kinds[b], rate_, hz[b], q[b], bus_eq_gains_[b]);
        }
      }
    }
    run_eq_pair(bus_eq_, left, right, n);
    // Clears filter memory that has all but died away, before it decays into denormal numbers,
    // which can be slow to compute.
    for (auto& s : bus_eq_)
      if (std::fabs(s.z1) < 1e-20f && std::fabs(s.z2) < 1e-20f) s.clear();
  }
  // 2. Parallel compression.
  if (const float p = value(kKitParallel); p > 0.0005f) {
    // The compressor works on copies, so the dry mix stays whole and the squashed signal is added
    // to it.
    std::copy_n(left, n, parallel_buf_l_.begin());
    std::copy_n(right, n, parallel_buf_r_.begin());
    parallel_comp_.process({parallel_buf_l_.data(), n}, {parallel_buf_r_.data(), n}, ctx);
    for (std::size_t i = 0; i < n; ++i) {
      left[i] += parallel_buf_l_[i] * p * 0.5f;
      right[i] += parallel_buf_r_[i] * p * 0.5f;
    }
  }
  // 3. Glue.
  float reduction = 0.0f;
  if (const float glue = value(kKitGlue); glue > 0.001f) {
    const float a = peak_of(left, right, n);
    glue_.process({left, n}, {right, n}, ctx);
    const float b = peak_of(left, right, n);
    // Gain reduction is estimated from the peaks before and after, less the makeup of 5 dB times
    // glue that update_kit_bus sets. With glue 0.6, a peak going from -6 to -7 dB means 4 dB of
    // reduction. Near silence the reading stays 0.
    if (a > 0.0001f)
      reduction = std::min(0.0f, 20.0f * std::log10(std::max(b / std::pow(10.0f, glue * 5.0f / 20.0f), 1e-9f)) -
                                     20.0f * std::log10(std::max(a, 1e-9f)));
  }
  taps_->set_value(kReadGlue, -reduction);
  // 4. Room: keeps running six seconds after its level went to 0 so its tail rings out.
  const float r = value(kKitRoom);
  const bool tail_was = room_tail_ != 0;
  if (r > 0.0005f)
    room_tail_ = saturating_cast<std::uint32_t>(6.0f * rate_);
  else
    room_tail_ = room_tail_ > n ? room_tail_ - static_cast<std::uint32_t>(n) : 0;
  if (r > 0.0005f || tail_was) {
    room_reverb_.process({room_send_l_.data(), n}, {room_send_r_.data(), n}, ctx);
    for (std::size_t i = 0; i < n; ++i) {
      left[i] += room_send_l_[i] * r * 0.8f;
      right[i] += room_send_r_[i] * r * 0.8f;
    }
  }
  // 5. Drive, 4x oversampled.
  if (const float d = value(kKitBusDrive); d > 0.0005f) {
    // The filters start clean each time drive comes back on, so no remains of earlier audio sound.
    if (!drive_ready_) {
      for (auto& os : drive_os_) os.set(rate_, 4), os.clear();
      drive_ready_ = true;
    }
    // Dividing by k keeps quiet signals at their level while loud ones bend towards 1/k. At d = 1,
    // k is 4 and the shaper stays within 0.25.
    const float k = 3.0f * d + 1.0f;
    // Both channels side by side through the filters, four sub-samples a frame.
    constexpr std::size_t kFactor = 4;
    StereoLanes work[kOversampledRun * kFactor];
    for (std::size_t at = 0; at < n; at += kOversampledRun) {
      const std::size_t m = std::min(kOversampledRun, n - at), subs = m * kFactor;
      Oversampler::up_pair(drive_os_[0], drive_os_[1], left + at, right + at, m, work);
      for (std::size_t j = 0; j < subs; ++j)
        work[j] = StereoLanes{std::tanh(k * work[j][0]) / k, std::tanh(k * work[j][1]) / k, 0.0f, 0.0f};
      Oversampler::down_pair(drive_os_[0], drive_os_[1], work, subs);
      // Each frame keeps its first sub-sample; the others only fed the filters.
      for (std::size_t j = 0; j < m; ++j) left[at + j] = work[j * kFactor][0], right[at + j] = work[j * kFactor][1];
    }
  } else {
    drive_ready_ = false;
  }
  // 6. Output level, ramped across the chunk.
  const float target = std::pow(10.0f, kit_values_[kKitLevel] / 20.0f);
  // An empty chunk has no frames to ramp over, so the division is skipped.
  const float step = n ? (target - out_gain_) / static_cast<float>(n) : 0.0f;
  float gain = out_gain_;
  // Peaks start from the value already in the tap, so within this method they only rise.
  float pl = taps_->value(kReadPeakL), pr = taps_->value(kReadPeakR);
  for (std::size_t i = 0; i < n; ++i) {
    gain += step;
    left[i] *= gain;
    right[i] *= gain;
    pl = nan_max(pl, std::fabs(left[i]));
    pr = nan_max(pr, std::fabs(right[i]));
  }
  // Stored exactly, so rounding in the ramp does not add up from chunk to chunk.
  out_gain_ = target;
  taps_->set_value(kReadPeakL, pl);
  taps_->set_value(kReadPeakR, pr);
}

}  // namespace hm
