/*
 * Turns the answer of `voltarn_rigs` into rows for the rig list and starts the pick of a NAM file.
 * Missing keys and wrong types become blank fields, so a malformed answer gives fewer or emptier
 * rows.
 */
#include "panels/voltarn/voltarn_state.h"

#include <array>

#include "panels/widgets/panel_ctx.h"

namespace hm {

namespace {

std::string text_of(const Json& entry, std::string_view key) {
  const auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Tells a missing key from an empty text, which text_of returns alike.
bool has_text(const Json& entry, std::string_view key) {
  const auto it = entry.find(key);
  return it != entry.end() && it->is_string();
}

void add_rows(const Json& answer, std::string_view key, bool user, std::vector<RigRow>& rows) {
  if (!answer.is_object()) return;
  const auto list = answer.find(key);
  if (list == answer.end() || !list->is_array()) return;
  // An item that is not an object is read as one without keys, so it still yields a row, with a
  // blank name.
  static const Json kNoKeys = Json::object();
  for (const Json& item : *list) {
    const Json& entry = item.is_object() ? item : kNoKeys;
    RigRow row;
    row.user = user;
    row.name = text_of(entry, "name");
    row.instrument = text_of(entry, "instrument");
    if (const auto score = entry.find("score"); score != entry.end() && score->is_number())
      row.score = score->get<double>();
    // A NAM text decides the label for both kinds of rig. After it, starting rigs use "about" and
    // user rigs "source", or else the voicing with its underscores as spaces.
    if (has_text(entry, "nam")) {
      row.label = "NAM capture: " + text_of(entry, "nam");
    } else if (!user) {
      row.label = text_of(entry, "about");
    } else if (has_text(entry, "source")) {
      row.label = "captured from " + text_of(entry, "source");
    } else {
      std::string voicing = text_of(entry, "voicing");
      for (char& c : voicing)
        if (c == '_') c = ' ';
      row.label = voicing + " voicing";
    }
    rows.push_back(std::move(row));
  }
}

}  // namespace

std::string_view rig_word(const RigView& view) { return view.instrument == 1 ? "bass" : "guitar"; }

std::vector<RigRow> rig_rows_from_answer(const Json& answer) {
  std::vector<RigRow> rows;
  add_rows(answer, "user_rigs", true, rows);
  add_rows(answer, "starting_rigs", false, rows);
  return rows;
}

void pick_nam_file(PanelCtx& ctx, VoltarnPanelState& state, std::string_view instrument_word) {
  // Stored now because take_replies needs it for the load command once the file arrives.
  state.nam_instrument = std::string(instrument_word);
  static constexpr std::array<std::string_view, 1> kExtensions{"nam"};
  ctx.request_file_pick(kVtnPickNam, "Load a NAM capture", "NAM capture", kExtensions);
}

}  // namespace hm
