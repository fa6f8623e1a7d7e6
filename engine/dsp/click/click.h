#pragma once
// Metronome click: a synthesized click on every tick of the musical grid while the transport
// plays, accented on bar starts and quieter on subdivisions. Ignores note events.
#include <array>
#include <cstdint>
#include <optional>

#include "engine/device/device.h"
#include "engine/dsp/tap/tap.h"
#include "engine/tempo/tempo_map.h"

namespace hm {

enum class ClickSound : std::uint8_t { Beep = 0, Wood = 1, Tick = 2, Bell = 3 };

struct ClickVoice {
  std::uint32_t remaining = 0;  // silent at 0
  std::uint32_t count = 0;
  std::uint32_t length = 0;
  float amplitude = 0.0f;
  float frequency = 0.0f;
  std::uint32_t rng = 0;  // noise of the Tick sound
  ClickSound sound = ClickSound::Beep;
};

struct GridTick {
  std::uint64_t position;  // in samples from song position 0
  TickKind kind;
};

class ClickDevice final : public Device {
 public:
  // [main-thread]
  ClickDevice();
  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc] adds onto what the buffers hold
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_; }

  // [audio-thread, no alloc] the first grid tick at or after `from`, if any
  std::optional<GridTick> next_click(std::uint64_t from, const ProcessContext& ctx) const;

  const ClickVoice& voice(std::size_t i) const { return voices_[i]; }
  float level_gain() const { return level_gain_; }

 private:
  void start(const GridTick& tick);
  float next_sample(ClickVoice& v) const;

  std::array<ClickVoice, 2> voices_{};
  std::size_t next_voice_ = 0;
  std::shared_ptr<TapSet> taps_;
  float sample_rate_ = 48000.0f;
  float accent_db_ = 6.0f;
  std::uint32_t subdivision_ = 1;
  float level_gain_ = 0.50118723f;
  ClickSound sound_ = ClickSound::Beep;
  bool accent_ = true;
};

}  // namespace hm
