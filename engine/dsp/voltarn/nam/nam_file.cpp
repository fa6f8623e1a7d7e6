/*
 * Turns the JSON text of a capture file into a Capture record, and puts a capture's model into one
 * line of text. The import checks the JSON first, then architecture, config and weights, and the
 * first failure returns its reason as a string. Metadata is optional and falls back field by
 * field, so poor metadata does not refuse a file. The finished record is built once as a playable
 * model, so a layout the player would refuse is reported at import.
 */
#include "engine/dsp/voltarn/nam/nam_file.h"

#include <cmath>
#include <limits>

#include "engine/dsp/voltarn/neural/nam_model.h"
#include "engine/dsp/voltarn/rigdata/learned.h"
#include "engine/util/json_record.h"
#include "engine/util/unicode_text.h"

namespace hm::voltarn {
namespace {

const Json* member(const Json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

std::string meta_text(const Json* meta, const char* key) {
  if (!meta) return {};
  const Json* v = member(*meta, key);
  if (!v || !v->is_string()) return {};
  return std::string(trim_unicode(v->get_ref<const std::string&>()));
}

// The last component of a path, trailing separators ignored; empty when there is none.
std::string_view last_component(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot only: "amp.v2.nam" gives "amp.v2", while ".nam" stays whole because its
// only dot leads. Without the test for ".." that name would be cut to ".".
std::string_view stem_of(std::string_view name) {
  if (name == "..") return name;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return name.substr(0, dot);
}

// A missing, negative or non-integer value prints as 0, so an odd config still gets a summary.
std::string unsigned_text(const Json* v) {
  return std::to_string(v ? layout_size(*v).value_or(0) : 0);
}

}  // namespace

std::variant<Capture, std::string> read_nam_capture(std::string_view bytes, std::string_view path) {
  const auto parsed = read_json_strict(bytes, kNamJsonDepth);
  if (!parsed.ok()) return "not a NAM capture (the file is not valid JSON: " + json_fault_text(bytes, parsed) + ")";
  const Json& root = parsed.value;
  const Json* arch = member(root, "architecture");
  if (!arch || !arch->is_string()) return std::string("not a NAM capture: no \"architecture\"");
  const Json* config = member(root, "config");
  if (!config) return std::string("not a NAM capture: no \"config\"");
  const Json* weights = member(root, "weights");
  if (!weights || !weights->is_array()) return std::string("not a NAM capture: no \"weights\"");
  std::vector<float> values;
  values.reserve(weights->size());
  for (const Json& w : *weights) {
    if (!w.is_number()) return std::string("not a NAM capture: weights are not numbers");
    // The model keeps 32-bit floats: a weight past their range would play as infinity.
    const double v = w.get<double>();
    // Written as a negated "within range" so that NaN is refused too; a plain "greater than" test
    // is false for NaN.
    if (!(std::abs(v) <= std::numeric_limits<float>::max()))
      return std::string("not a NAM capture: a weight lies beyond the range of 32-bit floats");
    values.push_back(static_cast<float>(v));
  }
  const Json* meta = member(root, "metadata");
  // Metadata of another type counts as none, and each lookup below then falls back.
  if (meta && !meta->is_object()) meta = nullptr;

  Capture c;
  const std::string_view last = last_component(path);
  const std::string_view stem = stem_of(last);
  // A path need not be valid UTF-8. A stem that is not gives way to the fixed name, and the file
  // field below is left empty on the same test.
  const std::string default_name = !last.empty() && is_valid_utf8(stem) ? std::string(stem) : "NAM capture";
  const std::string make = meta_text(meta, "gear_make"), gear_model = meta_text(meta, "gear_model");
  c.gear = make.empty() ? gear_model : gear_model.empty() ? make : make + " " + gear_model;
  c.name = meta_text(meta, "name");
  if (c.name.empty()) c.name = default_name;
  c.file = !last.empty() && is_valid_utf8(last) ? std::string(last) : "";
  // Holds unless the file gives a number from 8000 to 384000; a rate of 0 leaves 48000 and does
  // not refuse the file.
  c.sample_rate = 48000.0;
  if (const Json* rate = member(root, "sample_rate"); rate && rate->is_number()) {
    const double r = rate->get<double>();
    if (r >= 8000.0 && r <= 384000.0) c.sample_rate = r;
  }
  if (const Json* v = member(root, "version"); v && v->is_string()) c.version = v->get<std::string>();
  c.gear_type = meta_text(meta, "gear_type");
  c.tone_type = meta_text(meta, "tone_type");
  c.modeled_by = meta_text(meta, "modeled_by");
  if (const Json* l = meta ? member(*meta, "loudness") : nullptr; l && l->is_number() && std::isfinite(l->get<double>()))
    c.loudness = l->get<double>();
  c.architecture = arch->get<std::string>();
  c.config = *config;
  c.weights = pack_weights(values);
  // Built only for its error text, then dropped. It has to come after sample rate, architecture,
  // config and weights are set, since the builder reads all four.
  auto model = build_nam_model(c);
  if (auto* e = std::get_if<std::string>(&model)) return *e;
  return c;
}

std::string nam_model_summary(const Capture& c) {
  if (c.architecture == "WaveNet") {
    const Json* arrays = member(c.config, "layers");
    if (arrays && !arrays->is_array()) arrays = nullptr;
    std::uint64_t channels = 0;
    if (arrays && !arrays->empty())
      if (const Json* ch = member(arrays->front(), "channels")) channels = layout_size(*ch).value_or(0);
    // The size word rests on the first array's channels alone; a width outside these four gets no
    // word.
    const char* size = channels == 16 ? " (standard)" : channels == 12 ? " (lite)" : channels == 8 ? " (feather)"
                       : channels == 4 ? " (nano)" : "";
    std::string counts;
    if (arrays)
      for (const Json& a : *arrays) {
        // One dilation stands for one layer, so the length of the list is the layer count; an
        // array without a list counts 0.
        const Json* d = member(a, "dilations");
        if (!counts.empty()) counts += " + ";
        counts += std::to_string(d && d->is_array() ? d->size() : 0);
      }
    return std::string("WaveNet") + size + ", " + std::to_string(channels) + " channels, " + counts + " layers";
  }
  if (c.architecture == "LSTM")
    return "LSTM, " + unsigned_text(member(c.config, "num_layers")) + " x " +
           unsigned_text(member(c.config, "hidden_size")) + " hidden";
  if (c.architecture == "Linear") return "Linear, " + unsigned_text(member(c.config, "receptive_field")) + " taps";
  return c.architecture;
}

}  // namespace hm::voltarn
