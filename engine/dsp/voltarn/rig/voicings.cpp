/*
 * Holds the fixed amp voicings and turns one into a complete starting rig. A name is first
 * resolved to a table row, and the row's own name then picks the matching knob settings, so an
 * unknown name gets the voicing and the settings of the same fallback row. The tables are
 * constants with static storage, so the spans and references handed out stay valid for the whole
 * run.
 */
#include "engine/dsp/voltarn/rig/voicings.h"

#include "engine/dsp/voltarn/cab/cab.h"

namespace hm::voltarn {
namespace {

// Row order matters, since index 2 is the fallback in `find_voicing`. The gain shares of a row's
// stages add up to 1, so together they apply the full drive: at 30 dB, crunch puts 18 dB into its
// first stage and 12 dB into its second.
constexpr Voicing kGuitar[] = {
    {"clean", "Clean", "one soft stage; headroom, a little warmth when hit", 1, {1.0f}, {0.1f}, {0.0f}, 30, 12000, 0.5f},
    {"edge", "Edge", "one stage on the edge of breakup; cleans up when played softly", 1, {1.0f}, {0.22f}, {0.2f}, 40,
     10000, 1.0f},
    {"crunch", "Crunch", "two stages; chords stay readable, single notes sing", 2, {0.6f, 0.4f}, {0.15f, -0.1f},
     {0.1f, 0.25f}, 120, 7500, 1.0f},
    {"high_gain", "High gain", "three cascaded stages with tight coupling; saturated and compressed", 3,
     {0.4f, 0.35f, 0.25f}, {0.1f, -0.1f, 0.05f}, {0.1f, 0.3f, 0.5f}, 180, 6500, 0.8f},
    {"fuzz", "Fuzz", "two hard, lopsided stages; squared-off and buzzy", 2, {0.55f, 0.45f}, {0.35f, 0.3f},
     {0.6f, 0.9f}, 40, 9000, 0.6f},
};
constexpr Voicing kBass[] = {
    {"clean", "Clean", "one soft stage; full lows, gentle levelling", 1, {1.0f}, {0.08f}, {0.0f}, 20, 9000, 0.6f},
    {"grit", "Grit", "one stage breaking up; growl on the attack", 1, {1.0f}, {0.2f}, {0.25f}, 25, 7000, 1.0f},
    {"driven", "Driven", "two stages; sustained, harmonically dense", 2, {0.6f, 0.4f}, {0.15f, -0.12f},
     {0.15f, 0.4f}, 60, 6000, 1.0f},
};
// With 0 stages `RigChain::step` bypasses the amp, so the coupling and limiter values here have no
// effect on it.
constexpr Voicing kLinear{"linear", "EQ only", "no gain stages", 0, {}, {}, {}, 20, 20000, 0.0f};

struct Settings {
  double gain_db, tight_hz, push_db, sag;
};

// The last return for each instrument serves the row not named above it, fuzz for guitar and
// driven for bass. A new row needs its own line here or it takes those values.
Settings settings_of(RigInstrument instrument, std::string_view name) {
  if (instrument == RigInstrument::guitar) {
    if (name == "clean") return {10, 70, 1, 0.15};
    if (name == "edge") return {18, 80, 3, 0.3};
    if (name == "crunch") return {30, 95, 5, 0.3};
    if (name == "high_gain") return {46, 130, 7, 0.2};
    return {40, 60, 2, 0.1};
  }
  if (name == "clean") return {8, 30, 0, 0.3};
  if (name == "grit") return {18, 35, 2, 0.3};
  return {28, 40, 3, 0.25};
}

}  // namespace

std::span<const Voicing> voicing_rows(RigInstrument instrument) {
  if (instrument == RigInstrument::bass) return kBass;
  return kGuitar;
}

const Voicing& find_voicing(RigInstrument instrument, std::string_view name) {
  if (name == "linear") return kLinear;
  const auto rows = voicing_rows(instrument);
  for (const auto& v : rows)
    if (v.name == name) return v;
  return rows[2];
}

Rig Rig::from_voicing(RigInstrument instrument, std::string_view name) {
  const Voicing& v = find_voicing(instrument, name);
  // Looks up `v.name`, not `name`: an unknown guitar name such as "metal" becomes crunch, with 30
  // dB of gain and a level of -4 dB.
  const Settings s = settings_of(instrument, v.name);
  Rig r;
  r.format = 1;
  r.name = std::string(v.label) + (instrument == RigInstrument::bass ? " bass" : " guitar");
  r.instrument = instrument;
  r.voicing = std::string(v.name);
  r.gain_db = s.gain_db;
  r.tight_hz = s.tight_hz;
  r.push_db = s.push_db;
  r.sag = s.sag;
  r.low_clean = instrument == RigInstrument::bass && v.name != "clean" ? 0.5 : 0.0;
  r.level_db = v.name == "clean" ? 6.0 : (v.name == "edge" || v.name == "grit") ? 0.0 : -4.0;
  r.cab_db = stock_cab_curve(instrument);
  return r;
}

}  // namespace hm::voltarn
