/*
 * Writes a capture as a JSON object and reads it back. Reading finds fields by their position in
 * `kNames`, so the name table, the required list and the indices in `deserialize` have to change
 * together.
 */
#include "engine/dsp/voltarn/rigdata/capture.h"

namespace hm::voltarn {
namespace {

constexpr std::string_view kNames[] = {"name",    "file",      "architecture", "config",    "weights",    "sample_rate",
                                       "version", "gear_type", "gear",         "tone_type", "modeled_by", "loudness"};
// Positions in `kNames`: of the first six only `file` may be absent, and it then stays empty.
constexpr std::size_t kRequired[] = {0, 2, 3, 4, 5};

}  // namespace

void Capture::serialize(JsonText& o) const {
  o.begin_object();
  o.key("name").text(name).key("file").text(file).key("architecture").text(architecture);
  o.key("config").value(config).key("weights").text(weights).key("sample_rate").f64(sample_rate);
  const std::pair<std::string_view, const std::string*> optional_texts[] = {
      {"version", &version}, {"gear_type", &gear_type}, {"gear", &gear}, {"tone_type", &tone_type},
      {"modeled_by", &modeled_by}};
  // Empty texts are left out, which reads back the same because a missing one stays empty.
  for (auto [k, t] : optional_texts)
    if (!t->empty()) o.key(k).text(*t);
  if (loudness) o.key("loudness").f64(*loudness);
  o.end_object();
}

Capture Capture::deserialize(const Json& v, const RecordAt& at) {
  RecordFields f(v, "struct Capture", kNames, at);
  Capture c;
  std::string* texts[] = {&c.name, &c.file, &c.architecture};
  for (std::size_t i = 0; i < 3; ++i)
    if (auto* x = f.find(i)) *texts[i] = read_text(*x);
  if (auto* x = f.find(3)) c.config = *x;
  if (auto* x = f.find(4)) c.weights = read_text(*x);
  if (auto* x = f.find(5)) c.sample_rate = read_f64(*x);
  std::string* more[] = {&c.version, &c.gear_type, &c.gear, &c.tone_type, &c.modeled_by};
  // Positions 6 to 10 map to `more[0]` to `more[4]`, version to modeled_by.
  for (std::size_t i = 6; i < 11; ++i)
    if (auto* x = f.find(i)) *more[i - 6] = read_text(*x);
  // An explicit null counts as no loudness, just like a missing field.
  if (auto* x = f.find(11); x && !x->is_null()) c.loudness = read_f64(*x);
  f.check_required(kRequired);
  return c;
}

}  // namespace hm::voltarn
