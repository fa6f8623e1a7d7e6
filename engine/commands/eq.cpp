/*
 * Adds an EQ band from JSON arguments and sets EQ parameters by name as one unit. A band request
 * is first read into a band description, where a bad argument returns an error before the
 * parameters are touched. The description then goes to add_eq_band, and the answer is built from
 * what the parameters hold afterwards, not from the request. Type and placement share one reader
 * that takes numbers or names.
 */
#include "engine/commands/eq.h"

#include <cmath>

#include "engine/commands/args.h"
#include "engine/dsp/eq/eq_edit.h"
#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

template <std::size_t N>
std::string joined(const std::array<std::string_view, N>& names) {
  std::string out;
  for (std::string_view n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

// A type or placement argument: absent or null is 0, a number is rounded and limited, a text is
// read by `parse`.
template <std::size_t N>
std::optional<std::string> read_enum(const Json& args, const char* key, std::uint8_t max,
                        std::optional<std::uint8_t> (*parse)(std::string_view), const char* what,
                        const std::array<std::string_view, N>& names, std::uint8_t& out) {
  out = 0;
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::nullopt;
  if (it->is_number()) {
    out = eq_enum_index(it->get<double>(), max);
    return std::nullopt;
  }
  if (!it->is_string()) {
    std::string error = "'";
    error += key;
    error += "' must be a name";
    return error;
  }
  const std::string text = it->get<std::string>();
  auto parsed = parse(text);
  if (!parsed) {
    std::string error = "unknown ";
    error += what;
    error += " '";
    error += echoed_text(text);
    error += "'. Use one of: ";
    error += joined(names);
    return error;
  }
  out = *parsed;
  return std::nullopt;
}

// A value of another type, such as a text or null, gives the fallback and no error.
double number_or(const Json& args, const char* key, double fallback) {
  auto it = args.find(key);
  return it != args.end() && it->is_number() ? it->get<double>() : fallback;
}

// JSON has no NaN or infinity, so these become null.
Json number_json(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

}  // namespace

CommandResult eq_band_add(CommandContext& ctx, const Json& args) {
  if (!args.is_object() || args.empty()) return CommandResult::error("missing number 'freq'");
  EqBandParams spec;
  if (auto e = read_enum(args, "type", kEqMaxType, parse_eq_band_type, "band type", kEqTypeNames, spec.type))
    return CommandResult::error(*e);
  if (auto e = read_enum(args, "place", kEqMaxPlace, parse_eq_band_place, "placement", kEqPlaceNames, spec.place))
    return CommandResult::error(*e);
  NumberArg freq = required_number_arg(args, "freq");
  if (!freq.ok()) return CommandResult::error(freq.error);
  spec.freq = freq.value;
  spec.gain = number_or(args, "gain", 0);
  // The default q depends on the band type, so the type must be read before this line.
  spec.q = number_or(args, "q", kEqDefaultQ[spec.type]);
  spec.slope = number_or(args, "slope", 12);
  spec.dyn_thresh = number_or(args, "dyn_thresh", -30);
  spec.dyn_range = number_or(args, "dyn_range", 0);
  spec.on = true;
  spec.bypass = false;

  EqBandPick added = add_eq_band(ctx.params, spec);
  if (!added.ok()) return CommandResult::error(added.error);
  // The pick counts bands from 1 while eq_band_spec counts from 0: band 1 is looked up as 0 and
  // has the prefix "b1".
  const std::size_t band = added.band - 1;
  // Captures the zero-based band and reads each field by its parameter name, with 0 for one that
  // is absent.
  const auto stored = [&](std::size_t field) { return param_or(ctx.params, eq_band_spec(band, field).name, 0); };
  Json answer = Json::object();
  answer["band"] = added.band;
  std::string prefix = "b";
  prefix += std::to_string(added.band);
  answer["prefix"] = prefix;
  answer["plugin"] = ctx.track;
  // The stored value is a plain number, so it is turned into a limited index before it picks a
  // name.
  answer["type"] = kEqTypeNames[eq_enum_index(stored(kEqType), kEqMaxType)];
  answer["place"] = kEqPlaceNames[eq_enum_index(stored(kEqPlace), kEqMaxPlace)];
  answer["freq"] = number_json(stored(kEqFreq));
  answer["gain"] = number_json(stored(kEqGain));
  answer["q"] = number_json(stored(kEqQ));
  answer["slope"] = number_json(stored(kEqSlope));
  answer["dyn_thresh"] = number_json(stored(kEqDynThresh));
  answer["dyn_range"] = number_json(stored(kEqDynRange));
  return CommandResult::value(std::move(answer));
}

std::optional<std::string> set_eq_params_whole(ParamMap& params, const ParamMap& edits) {
  // Edits made before an error are dropped together with this copy.
  ParamMap edited = params;
  if (auto error = eq_set_params(edited, edits)) return error;
  params = std::move(edited);
  return std::nullopt;
}

CommandResult eq_command(std::string_view name, const Json& args, CommandContext& ctx) {
  if (name == "eq_band_add" && ctx.device == "eq") return eq_band_add(ctx, args);
  return CommandResult::not_handled();
}

}  // namespace hm
