#pragma once
// Vocal Tune (device id "tune"): real-time pitch correction of a monophonic voice. Per sample
// it stores the input in history rings, tracks the pitch of the mono sum, keeps a chain of
// pitch marks on that history and, while a voice is present, resynthesises it from
// pitch-synchronous grains that follow a correction curve towards the notes of a key and
// scale, of the twelve note switches or of the MIDI notes held on the track. `mode` mix adds
// 10-20 ms of look-ahead latency; live adds none. The voice shifter embeds one directly.
//
// Meter taps (one point per 1/120 s): 0 sung pitch, 1 output pitch, 2 target pitch (0 = none)
// as the window's last value; 3 the peak mono input magnitude. Readouts: 0 sung pitch, 1 target
// pitch, 2 deviation in cents, 3 active, 4 output peak (never lowered), 5 latency, 6 glide
// correction in cents, 7 output pitch, 8 held pitch classes as a 12-bit number, 9 clarity.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/device/device.h"
#include "engine/dsp/tap/tap.h"
#include "engine/dsp/tune/correction.h"
#include "engine/dsp/tune/grains.h"
#include "engine/dsp/tune/pitch_detector.h"
#include "engine/dsp/tune/pitch_marks.h"
#include "engine/dsp/tune/tune_settings.h"

namespace hm {

class VocalTune final : public Device {
 public:
  static constexpr std::size_t kScratch = 4096;

  // [main-thread] ready at 48000 Hz: C major, voice mid, mode live.
  VocalTune();
  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc] keeps the settings and the held notes.
  void reset() override;
  // [audio-thread, no alloc]
  std::uint32_t latency() const override { return static_cast<std::uint32_t>(latency_); }
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return meters_.shared(); }

  const TuneSettings& settings() const { return settings_; }
  const PitchDetector& detector() const { return detector_; }
  const MarkChain& marks() const { return marks_; }
  const Correction& correction() const { return correction_; }
  const GrainSynth& grains() const { return grains_; }
  const HeldNotes& held_notes() const { return notes_; }
  std::uint64_t ring_length() const { return mask_ + 1; }

 private:
  // [audio-thread, no alloc]
  void take_notes(std::span<const NoteEvent> events);
  // [audio-thread, no alloc]
  void write_values(float block_peak);
  RingView view(const std::vector<float>& ring) const { return {ring.data(), mask_, now_}; }

  TapWriter meters_;
  TuneSettings settings_;
  HeldNotes notes_;
  PitchDetector detector_;
  MarkChain marks_;
  Correction correction_;
  GrainSynth grains_;
  std::vector<float> scratch_;
  std::vector<float> ring_left_, ring_right_, ring_mono_;
  std::uint64_t mask_ = 0;
  std::uint64_t now_ = 0;
  std::uint64_t latency_ = 0;
};

}  // namespace hm
