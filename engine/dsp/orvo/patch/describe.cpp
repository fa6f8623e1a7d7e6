/*
 * Turns a name-to-value map into a short text and a JSON list of its active modulations.
 * describe_patch wraps the map in a Reader, which finds a name's row in the parameter table and
 * falls back to that row's default, then collects one line for each part that is switched on or
 * used. The active rows are read once, and they decide which of envelopes 2 to 4, the LFOs and the
 * macros are mentioned. The effects line follows the chain order worked out from the same map.
 */
#include "engine/dsp/orvo/patch/describe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/dsp/orvo/mod/mod_targets.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/mod_rows.h"
#include "engine/dsp/orvo/patch/mod_text.h"
#include "engine/dsp/orvo/patch/value_text.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

// Macros 1 to 4 are modulation sources 15 to 18. describe_patch likewise takes envelopes as
// sources 1 to 4 and LFOs as 5 to 8, so these numbers must move together with the source table.
constexpr std::size_t kFirstMacroSource = 15;

// The readings of one map by parameter name; absent names are their table defaults.
struct Reader {
  // Held by reference, so a Reader must not outlive the map it was made from.
  const ParamMap& map;

  // The optional is dereferenced unchecked: the name has to be an exact table name, also when it
  // is pieced together from a group, a number and a field.
  std::size_t row(std::string_view name) const { return *orvo_param_index(name); }
  double raw(std::string_view name) const {
    return param_or(map, name, OrvoParamTable[row(name)].default_value);
  }
  // Switches are stored as numbers; exactly 0.5 still reads as off.
  bool on(std::string_view name) const { return raw(name) > 0.5; }
  std::string text(std::string_view name) const { return orvo_format_value(row(name), raw(name)); }
  std::string rounded(std::string_view name) const { return format_plain(orvo_round_display(raw(name))); }
  std::string plain(std::string_view name) const { return format_plain(raw(name)); }
  // Only the plus is added here, as a negative number brings its own minus: 7 gives "+7". Zero
  // would give "+0", which osc_line avoids by skipping zero offsets.
  std::string signed_plain(std::string_view name) const { return (raw(name) >= 0.0 ? "+" : "") + plain(name); }
  // The saturating cast keeps a value too large for the integer type from being undefined
  // behaviour.
  std::string whole(std::string_view name) const { return std::to_string(saturating_cast<std::int64_t>(raw(name))); }
};

// Builds a row name from its parts: "osc", 2 and "pos" give "osc2_pos".
std::string n_name(std::string_view group, std::size_t n, std::string_view field) {
  return std::string(group) + std::to_string(n) + "_" + std::string(field);
}

std::string header_line(const Reader& r, const std::optional<std::string>& preset) {
  std::string line = preset ? "\"" + *preset + "\": " : "";
  const std::int64_t mode = saturating_cast<std::int64_t>(r.raw("mode"));
  line += mode == 1 ? "mono" : mode == 2 ? "legato" : "poly";
  // The voice count is shown for poly only, which is also what a mode other than 1 or 2 reads as.
  if (mode != 1 && mode != 2) line += " " + r.whole("voices") + " voices";
  if (r.raw("glide_ms") > 0.0)
    line += ", glide " + r.text("glide_ms") + (r.on("glide_legato") ? " (legato only)" : "");
  line += ", level " + r.text("level_db");
  if (r.raw("pitch") != 0.0) line += ", pitch " + r.text("pitch");
  return line;
}

// Names the table, position, level and route in every case, and the other settings only when they
// differ from neutral, which keeps a plain oscillator to a few words.
std::string osc_line(const Reader& r, std::size_t n) {
  const auto f = [&](std::string_view field) { return n_name("osc", n, field); };
  std::string line = "osc" + std::to_string(n) + ": " + r.text(f("table")) + " pos " + r.rounded(f("pos"));
  if (r.raw(f("octave")) != 0.0) line += ", " + r.signed_plain(f("octave")) + " oct";
  if (r.raw(f("semi")) != 0.0) line += ", " + r.signed_plain(f("semi")) + " st";
  if (r.raw(f("fine")) != 0.0) line += ", " + r.signed_plain(f("fine")) + " ct";
  // With a single copy, detune, blend and width are left out together with the unison count.
  if (r.raw(f("unison")) > 1.0)
    line += ", unison " + r.whole(f("unison")) + " detune " + r.rounded(f("detune")) + " blend " +
            r.rounded(f("blend")) + " width " + r.rounded(f("width"));
  if (r.raw(f("warp")) > 0.0) {
    line += ", warp " + r.text(f("warp")) + " " + r.rounded(f("warp_amt"));
    // Only frequency and ring modulation take another oscillator.
    if (r.raw(f("warp")) == 6.0 || r.raw(f("warp")) == 7.0) line += " from " + r.text(f("warp_src"));
  }
  line += ", level " + r.rounded(f("level"));
  if (r.raw(f("pan")) != 0.0) line += ", pan " + r.rounded(f("pan"));
  if (r.raw(f("phase_rand")) < 0.5) line += ", fixed phase";
  return line + " -> " + r.text(f("route"));
}

std::string filter_line(const Reader& r, std::size_t n) {
  const auto f = [&](std::string_view field) { return n_name("filter", n, field); };
  std::string line = "filter" + std::to_string(n) + ": " + r.text(f("type")) + " " + r.text(f("cutoff")) + " res " +
                     r.rounded(f("res"));
  if (r.raw(f("drive")) > 0.0) line += " drive " + r.rounded(f("drive"));
  if (r.raw(f("keytrack")) != 0.0) line += " keytrack " + r.rounded(f("keytrack"));
  // Comb and formant filters are shaped by their morph even at 0.
  if (r.raw(f("type")) >= 8.0 || r.raw(f("morph")) != 0.0) line += " morph " + r.rounded(f("morph"));
  if (r.raw(f("mix")) < 1.0) line += " mix " + r.rounded(f("mix"));
  return line;
}

// Shared by the env1 line and the lines of envelopes 2 to 4. Hold comes last and only when above
// 0, so the usual four stages read the same everywhere.
std::string envelope_text(const Reader& r, std::size_t k) {
  const auto f = [&](std::string_view field) { return n_name("env", k, field); };
  std::string text = "A " + r.text(f("attack_ms")) + " D " + r.text(f("decay_ms")) + " S " + r.rounded(f("sustain")) +
                     " R " + r.text(f("release_ms"));
  if (r.raw(f("hold_ms")) > 0.0) text += " hold " + r.text(f("hold_ms"));
  return text;
}

std::string lfo_line(const Reader& r, std::size_t n) {
  const auto f = [&](std::string_view field) { return n_name("lfo", n, field); };
  // A sync value above 0 replaces the free rate in the text, so the two are never shown together.
  std::string line = "lfo" + std::to_string(n) + ": " + r.text(f("shape")) + " " +
                     (r.raw(f("sync")) > 0.0 ? r.text(f("sync")) : r.text(f("rate")));
  if (!r.on(f("retrig"))) line += " free";
  if (r.on(f("poly"))) line += " per-voice";
  if (r.raw(f("fade_ms")) > 0.0) line += " fade-in " + r.text(f("fade_ms"));
  // Shape 7 is the one drawn from the step rows. With steps at 4 the loop reads s1 to s4 and
  // prints four values in brackets; a count of 0 or less prints empty brackets.
  if (r.raw(f("shape")) == 7.0) {
    // The map's values are in range; the cap only keeps a stray value off rows the table lacks.
    const std::int64_t k = std::min<std::int64_t>(saturating_cast<std::int64_t>(r.raw(f("steps"))), 16);
    std::string steps;
    for (std::int64_t i = 1; i <= k; ++i) steps += (i > 1 ? " " : "") + r.rounded(f("s" + std::to_string(i)));
    line += " [" + steps + "]";
  }
  return line;
}

// One rack unit in words: its name and the value texts of its most telling rows.
std::string effect_text(const Reader& r, std::size_t unit) {
  // Completes a row name from the unit's own prefix, so "type" for the unit named "dist" reads
  // fx_dist_type.
  const auto v = [&](std::string_view field) {
    return r.text("fx_" + std::string(orvo_rack_unit_name(unit)) + "_" + std::string(field));
  };
  // Cases are rack unit indices in table order. A case that no longer matches its unit would ask
  // for fields the unit lacks, and Reader::row needs names that exist, so reordering the rack
  // means reordering these too.
  switch (unit) {
    case 0: return "dist " + v("type") + " " + v("drive_db") + " mix " + v("mix");
    case 1: return "filter " + v("type") + " " + v("cutoff") + " res " + v("res");
    case 2: return "chorus " + v("rate_hz") + " depth " + v("depth_ms") + " mix " + v("mix");
    case 3: return "phaser " + v("rate_hz") + " mix " + v("mix");
    case 4: return "flanger " + v("rate_hz") + " fb " + v("feedback") + " mix " + v("mix");
    case 5:
      return "eq low " + v("low_db") + " @ " + v("low_hz") + ", mid " + v("mid_db") + " @ " + v("mid_hz") +
             ", high " + v("high_db") + " @ " + v("high_hz");
    case 6:
      // The compressor's mode switch changes which rows are worth telling: amount and mix when on,
      // threshold and ratio when off.
      if (r.on("fx_comp_mode")) return "multiband comp amount " + v("amount") + " mix " + v("mix");
      return "comp " + v("threshold_db") + " " + v("ratio") + ":1";
    case 7:
      return "delay " + (r.raw("fx_delay_sync") > 0.0 ? v("sync") : v("time_ms")) + " fb " + v("feedback") +
             (r.on("fx_delay_ping_pong") ? " ping-pong" : "") + " mix " + v("mix");
    case 8: return "reverb size " + v("size") + " mix " + v("mix");
    case 9:
      return "shimmer " + v("pitch") + " decay " + v("decay_s") + " s" + (r.on("fx_shimmer_freeze") ? " frozen" : "") +
             " mix " + v("mix");
    case 10: return "dimension amount " + v("amount") + " mix " + v("mix");
    case 11: return "shifter " + v("mode") + " " + v("hz") + " fb " + v("feedback") + " mix " + v("mix");
    case 12: return "resonator " + v("chord") + " " + v("tune") + " decay " + v("decay") + " mix " + v("mix");
    case 13: return "gate " + v("rate") + " " + v("pattern") + " depth " + v("depth") + " mix " + v("mix");
    case 14: return "tape stop " + v("stop");
    case 15: return "wah " + v("type") + " from " + v("low_hz") + " range " + v("range") + " mix " + v("mix");
    default: return "pump " + v("rate") + " " + v("shape") + " depth " + v("depth") + " mix " + v("mix");
  }
}

// Units that are switched off are skipped but keep their place in the order, so the text shows
// just the audible chain, joined by " > ", or "none".
std::string fx_line(const Reader& r) {
  std::string chain;
  for (std::uint64_t unit : orvo_map_rack_order(r.map))
    if (r.on("fx_" + std::string(orvo_rack_unit_name(unit)) + "_on"))
      chain += (chain.empty() ? "" : " > ") + effect_text(r, unit);
  return "fx: " + (chain.empty() ? std::string("none") : chain);
}

// A source counts as used when it drives a row directly or only scales one as its via. The rows
// passed in are active ones, so a slot with amount 0 does not bring its source into the text.
bool uses_source(const std::vector<ModRow>& rows, std::size_t source) {
  for (const ModRow& row : rows)
    if (row.src == source || row.via == source) return true;
  return false;
}

// Indexing the source names needs no check, because orvo_mod_row lets through only src and via
// values inside that table.
Json mod_object(const ModRow& row) {
  const double amount = orvo_round_display(row.amt);
  // A NaN amount differs from 0 and so passes as an active row; JSON has no way to write it, hence
  // null. The slot is given 1-based, matching the mod1_src style of names.
  Json o{{"amount", std::isfinite(amount) ? Json(amount) : Json(nullptr)},
         {"from", kOrvoModSources[row.src]},
         {"slot", row.slot + 1},
         {"to", OrvoParamTable[row.dst].name}};
  if (row.via != 0) o["via"] = kOrvoModSources[row.via];
  return o;
}

}  // namespace

// Fills in all rack rows, not just the positions, because orvo_rack_order takes the whole block as
// floats, laid out from the first rack row.
RackOrder orvo_map_rack_order(const ParamMap& map) {
  std::array<float, kRackRows> values{};
  for (std::size_t k = 0; k < kRackRows; ++k) {
    const ParamSpec& spec = OrvoParamTable[kRackFirstRow + k];
    values[k] = static_cast<float>(param_or(map, spec.name, spec.default_value));
  }
  return orvo_rack_order(values);
}

std::string_view orvo_rack_unit_name(std::size_t unit) {
  // Each unit's first row is its "fx_<name>_on" switch.
  std::string_view on = OrvoParamTable[kRackFirstRow + kRackOffsets[unit]].name;
  // Three characters go from each end: "fx_dist_on" becomes "dist_on", then "dist". The result is
  // a view into the table's text, with nothing allocated.
  on.remove_prefix(3);
  return on.substr(0, on.size() - 3);
}

Json describe_patch(const ParamMap& map, const std::optional<std::string>& preset) {
  const Reader r{map};
  const std::vector<ModRow> rows = orvo_mod_rows(map, 0, kOrvoModSlots);
  std::vector<std::string> lines{header_line(r, preset)};
  for (std::size_t n = 1; n <= 3; ++n)
    if (r.on(n_name("osc", n, "on"))) lines.push_back(osc_line(r, n));
  if (r.on("sub_on"))
    lines.push_back("sub: " + r.text("sub_shape") + " " + r.plain("sub_octave") + " oct, level " +
                    r.rounded("sub_level") + " -> " + r.text("sub_route"));
  if (r.on("noise_on"))
    lines.push_back("noise: " + r.text("noise_type") + " level " + r.rounded("noise_level") + " color " +
                    r.rounded("noise_color") + " -> " + r.text("noise_route"));
  for (std::size_t n = 1; n <= 2; ++n)
    if (r.on(n_name("filter", n, "on"))) lines.push_back(filter_line(r, n));
  if (r.on("filter1_on") && r.on("filter2_on"))
    lines.push_back("filters: " + r.text("routing") + ", balance " + r.rounded("filter_balance"));
  // Envelope 1 is listed even when no slot names it, since it shapes the level; the other three
  // appear only as sources in use.
  lines.push_back("env1 (amp): " + envelope_text(r, 1) + ", velocity->level " + r.rounded("velocity_amp"));
  for (std::size_t n = 2; n <= 4; ++n)
    if (uses_source(rows, n)) lines.push_back("env" + std::to_string(n) + ": " + envelope_text(r, n));
  for (std::size_t n = 1; n <= 4; ++n)
    if (uses_source(rows, 4 + n)) lines.push_back(lfo_line(r, n));

  Json mods = Json::array();
  std::string mod_texts;
  // One pass fills both the JSON array and the text, so the two list the same rows in the same
  // slot order.
  for (const ModRow& row : rows) {
    mods.push_back(mod_object(row));
    mod_texts += (mod_texts.empty() ? "" : "; ") + std::string(kOrvoModSources[row.src]) + " -> " +
                 std::string(OrvoParamTable[row.dst].name) + " " + orvo_format_mod_amount(row.dst, row.amt) +
                 (row.via != 0 ? " via " + std::string(kOrvoModSources[row.via]) : "");
  }
  if (!rows.empty()) lines.push_back("mods: " + mod_texts);
  std::string macros;
  // m counts from 0 for the source index and the targets text, while the parameter names count
  // from 1.
  for (std::size_t m = 0; m < 4; ++m)
    if (uses_source(rows, kFirstMacroSource + m))
      macros += (macros.empty() ? "" : ", ") + ("macro" + std::to_string(m + 1)) + " = " +
                r.rounded("macro" + std::to_string(m + 1)) + " (" + orvo_macro_targets_text(map, m) + ")";
  if (!macros.empty()) lines.push_back("macros: " + macros);
  lines.push_back(fx_line(r));

  std::string summary;
  for (const std::string& line : lines) summary += (summary.empty() ? "" : "\n") + line;
  // Inactive slots count as free, even one that still holds a source and destination with amount
  // 0: five active rows leave 27.
  return Json{{"free_mod_slots", kOrvoModSlots - rows.size()},
              {"mods", std::move(mods)},
              {"preset", preset ? Json(*preset) : Json(nullptr)},
              {"summary", std::move(summary)}};
}

}  // namespace hm
