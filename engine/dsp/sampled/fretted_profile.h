#pragma once
// The fretted profile: plays a keyboard part on strings the way a player would. Every note gets a
// string and fret; a string sounds one note at a time; the hand drifts to where the notes are;
// overlapping notes on a string become hammer-ons, pull-offs and slides (recorded transitions
// when the instrument has them, else a slide or a restart of the ringing note); letting go of an
// upper note falls back to one still held under it; fret, slide and release noises join in.
#include <array>
#include <cstdint>
#include <optional>

#include "engine/dsp/sampled/profile.h"

namespace hm::sampled {

struct StringState {
  std::uint64_t serial = 0;
  std::array<std::pair<std::uint8_t, std::uint8_t>, 4> history{};  // (key, velocity), oldest first
  std::uint16_t voice = 0xFFFF;
  std::uint16_t articulation = 0;
  std::uint8_t key = 255;
  std::uint8_t note = 0;
  std::uint8_t velocity = 0;
  std::uint8_t count = 0;
  bool held = false;
};

class FrettedProfile final : public Profile {
 public:
  FrettedProfile() { reset(); }
  void reset() override;
  void note_on(PlayContext& ctx, std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override;
  void note_off(PlayContext& ctx, std::uint8_t channel, std::uint8_t note) override;

  // Inspection, for tests and the device's readouts.
  const StringState& string_state(std::size_t s) const { return strings_[s]; }
  float hand() const { return hand_; }
  // [audio-thread, no alloc] the string's voice still sounds its note and is not fading out
  bool ringing(const VoicePool& pool, std::size_t s) const;

 private:
  std::optional<std::size_t> choose_string_fret(const PlayContext& ctx, std::uint8_t channel, std::uint8_t note,
                                                bool chord) const;
  void legato_transition(PlayContext& ctx, std::size_t s, std::uint8_t note, std::uint8_t velocity);
  void take_voice(StringState& st, const VoiceStart& started, const VoicePool& pool, std::uint8_t note,
                  std::uint8_t velocity);

  std::array<StringState, 8> strings_{};
  std::uint64_t last_note_on_ = 0;
  float hand_ = 3.0f;
};

}  // namespace hm::sampled
