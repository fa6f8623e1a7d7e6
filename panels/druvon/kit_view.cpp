/*
 * Rebuilds the panel's cached view of the kit and reports on a kit that cannot be found. A rebuild
 * parses the state text, resolves the folder, reads the manifest, derives settings, load request
 * and solo flag, and only then moves the results into the panel state together with the inputs
 * that later calls compare. When no folder resolves, an id is taken from the state itself, and the
 * install record for that id supplies title, stage and byte counts.
 */
#include "panels/druvon/kit_view.h"

#include <cmath>
#include <filesystem>

#include "engine/dsp/druvon/kit/kit_jobs.h"
#include "engine/dsp/druvon/kit_library.h"
#include "engine/dsp/druvon/kit_settings.h"
#include "engine/dsp/druvon/pack_install.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

// An index into the pad values, so it has to follow the order of the pad parameter rows.
constexpr std::size_t kSoloRow = 18;
constexpr double kRebuildSeconds = 3.0;

// The id a state names without looking at the library.
std::optional<std::string> named_kit_id(const DruvonState& state) {
  if (state.kit_id) return *state.kit_id;
  if (!state.kit) return std::nullopt;
  std::string_view path = *state.kit;
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  // With trailing separators gone, "/kits/boom/" yields "boom", and a path without a separator is
  // used whole.
  const std::size_t cut = path.find_last_of("/\\");
  const std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (last.empty() || last == "." || last == ".." || !is_valid_utf8(last)) return std::nullopt;
  return std::string(last);
}

}  // namespace

void refresh_kit_view(DruvonPanelState& st, const std::optional<std::string>& device_text, double rate, double now) {
  // Read before the library is searched: if it moves during the rebuild, the older number is kept
  // and the next call rebuilds again.
  const std::uint64_t generation = library_generation();
  const bool same_text = st.view_state_text.has_value() == device_text.has_value() &&
                         (!device_text || *device_text == *st.view_state_text);
  if (same_text && std::fabs(st.view_rate - rate) < 0.5 && now - st.view_time < kRebuildSeconds &&
      generation == st.view_generation)
    return;

  // Text that is absent or does not parse leaves a default state, and the rebuild carries on with
  // it.
  DruvonState state;
  if (device_text)
    if (auto parsed = DruvonState::from_json(*device_text)) state = std::move(*parsed);

  std::optional<KitManifest> kit;
  std::optional<std::string> missing;
  if (const auto dir = resolve_kit_dir(state)) {
    // The uncached reader, so that edits to kit.json show.
    ManifestRead read = read_kit_manifest(*dir);
    if (read.manifest) kit = apply_sample_assigns(*read.manifest, state.samples);
  } else {
    missing = named_kit_id(state);
  }

  const auto request = kit_load_request(state, rate);
  KitSettings settings = kit ? resolve_kit_settings(state, *kit) : KitSettings{};

  bool solo = false;
  if (kit) {
    const PadValues defaults = default_pad_values();
    for (const PadDef& pad : kit->pads) {
      const auto base = settings.pads.find(pad.note);
      // One soloed pad is enough, so the loop stops there; pads the kit settings do not mention
      // start from the defaults.
      if (pad_params(state, pad.note, base == settings.pads.end() ? defaults : base->second)[kSoloRow] > 0.5) {
        solo = true;
        break;
      }
    }
  }

  st.view_kit.reset();
  st.view_kit = std::move(kit);
  // The state and kit are moved from here on, so whatever is derived from them has to be computed
  // above.
  st.view_state = std::move(state);
  st.view_settings = std::move(settings);
  st.view_missing_id = std::move(missing);
  st.view_load_key = request ? kit_load_key(*request) : 0;
  st.any_solo = solo;
  st.view_state_text = device_text;
  st.view_rate = rate;
  st.view_time = now;
  st.view_generation = generation;
}

std::optional<std::string> missing_kit_id(const DruvonState& state) {
  if (resolve_kit_dir(state)) return std::nullopt;
  return named_kit_id(state);
}

MissingKit missing_kit_of(std::string_view id) {
  MissingKit m;
  m.id = std::string(id);
  m.starter = id == "boom-room";
  const std::optional<PackProgress> record = pack_progress(id);
  if (!record) {
    m.title = title_from_id(id);
    m.stage = "waiting";
    return m;
  }
  m.title = record->name;
  m.error = record->error;
  if (record->missing) {
    // Returns before the progress fields are copied, so bytes and total stay 0.
    m.stage = "unavailable";
    return m;
  }
  m.stage = record->stage;
  m.bytes = record->bytes;
  m.total = record->total;
  return m;
}

std::optional<MissingKit> missing_kit(const DruvonState& state) {
  const auto id = missing_kit_id(state);
  if (!id) return std::nullopt;
  return missing_kit_of(*id);
}

}  // namespace hm
