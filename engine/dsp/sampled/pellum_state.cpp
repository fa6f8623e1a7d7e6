/*
 * Turns a state text into three optional strings and back, hashes names, and finds the folder a
 * state points at. Reading reports a text error through from_json, while read_or_empty drops that
 * error for callers that only need some state. The folder lookup tries the stored path first and
 * falls back to the library, so a state whose folder has gone can still resolve by id or folder
 * name.
 */
#include "engine/dsp/sampled/pellum_state.h"

#include "engine/dsp/sampled/library/library.h"
#include "engine/util/json_record.h"
#include "engine/util/json_write.h"
#include "engine/util/siphash.h"
#include "engine/util/unicode_text.h"
#include "engine/util/user_files.h"

namespace hm::sampled {

namespace fs = std::filesystem;

std::optional<std::string> PellumState::to_json() const {
  if (!instrument && !id && !articulation) return std::nullopt;
  std::string out = "{";
  const auto add = [&](std::string_view key, const std::optional<std::string>& value) {
    if (!value) return;
    // Before the first present key `out` holds just the brace, so a size of 1 means no comma is
    // due.
    if (out.size() > 1) out += ',';
    append_json_string(out, key);
    out += ':';
    append_json_string(out, *value);
  };
  add("instrument", instrument);
  add("id", id);
  add("articulation", articulation);
  out += '}';
  return out;
}

std::variant<PellumState, std::string> PellumState::from_json(std::string_view text) {
  RecordReader r(text);
  PellumState s;
  const auto error = r.read([&](const JsonNode& root) {
    r.record(root, "struct PellumState", {"instrument", "id", "articulation"}, {}, [&](std::size_t i, const JsonNode& v) {
      std::optional<std::string> value;
      if (!r.null(v)) value = r.text(v);
      (i == 0 ? s.instrument : i == 1 ? s.id : s.articulation) = std::move(value);
    });
  });
  if (error) return *error;
  return s;
}

PellumState PellumState::read_or_empty(const std::optional<std::string>& text) {
  if (!text) return {};
  auto read = from_json(*text);
  if (auto* s = std::get_if<PellumState>(&read)) return std::move(*s);
  return {};
}

std::uint64_t name_hash(std::string_view text) {
  const std::uint64_t h = SipHasher::sip13().write(to_lower_unicode(text)).write_u8(0xFF).finish();
  return h == 0 ? 1 : h;
}

std::optional<fs::path> resolve_instrument_dir(const PellumState& state) {
  if (state.instrument) {
    const std::optional<fs::path> folder = path_from_text(*state.instrument);
    std::error_code ec;
    // The error_code form makes a file system error count as "not here" instead of throwing.
    if (folder && !folder->empty() && fs::is_regular_file(*folder / kManifestFile, ec)) return folder;
  }
  std::string reference;
  if (state.id) {
    reference = *state.id;
  } else if (state.instrument) {
    // "/a/grand" looks up "grand"; a path ending in a slash has an empty last part and finds
    // nothing.
    const fs::path last = fs::path(*state.instrument).filename();
    if (last.empty() || !is_valid_utf8(last.native())) return std::nullopt;
    reference = last.native();
  } else {
    return std::nullopt;
  }
  if (auto entry = find_instrument(instruments_dir(), reference)) return entry->path;
  return std::nullopt;
}

}  // namespace hm::sampled
