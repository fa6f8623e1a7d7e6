#pragma once
// One Voltarn sound: the device state text, the state of a user rig and a rig file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/dsp/voltarn/rigdata/capture.h"
#include "engine/dsp/voltarn/rigdata/learned.h"
#include "engine/dsp/voltarn/rigdata/report.h"

namespace hm::voltarn {

enum class RigInstrument : std::uint8_t { guitar = 0, bass = 1 };
enum class CabChoice : std::uint8_t;

// The cabinet grid: point i of a curve lies at 25 x 2^(i/6) Hz.
inline constexpr std::size_t kCabPoints = 60;

// The output levels the level match gave a capture rig with the stock cabinet and without one,
// kept with the rig so that switching its cabinet picks one instead of playing the DI through
// the model again.
struct CabLevels {
  double with_cab_db = 0.0;
  double without_cab_db = 0.0;

  // [any-thread] throws RecordReadError.
  static CabLevels deserialize(const Json& v, const RecordAt& at = {});
  void serialize(JsonText& out) const;

  bool operator==(const CabLevels&) const = default;
};

struct Rig {
  std::uint32_t format = 1;
  std::string name;
  RigInstrument instrument = RigInstrument::guitar;
  std::string voicing;
  double gain_db = 0.0;
  double tight_hz = 0.0;
  double push_db = 0.0;
  double sag = 0.0;
  double low_clean = 0.0;
  std::vector<float> cab_db;
  double level_db = 0.0;
  std::optional<Report> report;
  std::optional<std::string> target;
  double target_rms = 0.0;
  std::optional<Learned> learned;
  std::optional<Capture> nam;
  std::optional<CabLevels> cab_levels;

  // [any-thread] the rig, or the reader's message.
  static std::variant<Rig, std::string> from_json(std::string_view text);
  // [any-thread] compact, keys in field order, absent records left out.
  std::string to_json() const;

  // [any-thread] a built-in parametric rig of the named voicing (a name not in the table plays the
  // instrument's fallback row). Defined with the voicings (engine/dsp/voltarn/rig).
  static Rig from_voicing(RigInstrument instrument, std::string_view voicing_name);

  // [any-thread] the capture as a playable rig (EQ-only amp, a cabinet or none by the choice), its
  // level matched offline. Defined with the capture rigs (engine/dsp/voltarn/capture).
  static Rig from_capture(Capture capture, RigInstrument instrument, CabChoice cabinet);

  // [any-thread] throws RecordReadError; the object reader from_json runs (`at` places the rig in
  // the text read, so that a field given twice is refused).
  static Rig deserialize(const Json& v, const RecordAt& at = {});
  void serialize(JsonText& out) const;

  bool operator==(const Rig&) const = default;
};

// Nesting a rig text may reach.
inline constexpr std::size_t kRigJsonDepth = 128;

}  // namespace hm::voltarn
