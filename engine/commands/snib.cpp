/*
 * Cuts a recording into slices, edits those slices and works out how to audition one. The
 * recording's path and the slices live in the context's state text, which each command parses,
 * changes and writes back as its last steps, so an error leaves the context alone. The "slice"
 * parameter is the selected cut, and both commands hold it within the list when the number of cuts
 * may shrink. Editing needs an earlier cut, as a slice number is refused while the list is empty.
 */
#include "engine/commands/snib.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "engine/assets/audio_file.h"
#include "engine/assets/audio_limits.h"
#include "engine/dsp/snib/cutter.h"
#include "engine/dsp/snib/recordings.h"
#include "engine/dsp/snib/snib_state.h"
#include "engine/jobs/background_jobs.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

// Used when "slices" is absent or is not a whole number from 0.
constexpr std::size_t kDefaultCuts = 16;
constexpr double kLongestRange = 120.0;   // seconds of a file that go on to cutting
// In seconds; a chosen range of a new file must be longer than this.
constexpr double kShortestRange = 0.1;
// In seconds; the least length a nudge of a start or end may leave.
constexpr double kShortestSlice = 0.02;

// Gives null for a missing key and also when the arguments are no object. The pointer is into args
// and lives no longer than it.
const Json* arg(const Json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

// A number written as text, such as "120", counts as absent, and the caller's default applies.
std::optional<double> number_arg(const Json& args, std::string_view key) {
  const Json* v = arg(args, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

// A JSON number that is a whole number from 0 (3 and 3.0 alike).
std::optional<std::uint64_t> whole(const Json* v) {
  if (!v) return std::nullopt;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer()) {
    const auto i = v->get<std::int64_t>();
    return i >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(i)) : std::nullopt;
  }
  if (v->is_number_float()) {
    const double d = v->get<double>();
    // 3.0 gives 3, while 3.5 and -1.0 give nothing. A number too large for the type is held at its
    // largest value, so callers must still limit it.
    if (d >= 0.0 && std::floor(d) == d) return saturating_cast<std::uint64_t>(d);
  }
  return std::nullopt;
}

struct HowWord {
  std::string_view word;
  CutHow how;
};
// Several words map to one method, and the match is by exact case.
constexpr HowWord kHowWords[] = {{"note", CutHow::notes},          {"notes", CutHow::notes},
                                 {"syllables", CutHow::notes},     {"onsets", CutHow::transients},
                                 {"transient", CutHow::transients}, {"transients", CutHow::transients},
                                 {"grid", CutHow::grid}};

// Gives the one word kept in the state, so a cut asked for as "syllables" is stored as "notes".
std::string_view how_name(CutHow how) {
  switch (how) {
    case CutHow::notes: return "notes";
    case CutHow::transients: return "transients";
    case CutHow::grid: return "grid";
  }
  return "notes";
}

std::optional<double> slice_value(const CommandContext& ctx) {
  auto it = ctx.params.find("slice");
  if (it == ctx.params.end()) return std::nullopt;
  return it->second;
}

double present_slice(const CommandContext& ctx) { return slice_value(ctx).value_or(0.0); }

// The name goes into JSON, which has to be UTF-8, so a file name in another encoding is replaced.
std::string display_name(const std::filesystem::path& path) {
  const std::string stem = path.stem().string();
  if (stem.empty() || !is_valid_utf8(stem)) return "Audio";
  return stem;
}

// Takes a new file when "source" is a text and otherwise cuts the recording in the state again.
// Both ways end in the same channels and rate, and the rest is shared.
CommandResult cut_command(const Json& args, CommandContext& ctx) {
  std::size_t limit = kDefaultCuts;
  // Limited before the conversion, so a huge number cannot wrap to a small one where size_t is
  // narrower.
  if (auto n = whole(arg(args, "slices"))) limit = static_cast<std::size_t>(std::min<std::uint64_t>(*n, kMaxCuts));
  CutOptions options;
  options.bpm = number_arg(args, "bpm").value_or(120.0);
  if (const Json* h = arg(args, "how"); h && h->is_string()) {
    const std::string word = h->get<std::string>();
    auto it = std::find_if(std::begin(kHowWords), std::end(kHowWords), [&](const HowWord& w) { return w.word == word; });
    if (it == std::end(kHowWords)) return CommandResult::error("unknown how '" + echoed_text(word) + "': notes, transients, grid");
    options.how = it->how;
  }
  if (options.how == CutHow::grid) options.grid = number_arg(args, "grid").value_or(0.5);

  AudioChannels channels;
  double rate = 0.0;
  SnibState state;
  const Json* source = arg(args, "source");
  const bool fresh = source && source->is_string();
  if (fresh) {
    const std::filesystem::path path(source->get<std::string>());
    // Only the range is decoded and kept, however long the file: no more than kLongestRange from
    // its start, and nothing past its end is read.
    const double start = std::fmax(number_arg(args, "start").value_or(0.0), 0.0);
    // With start 30 and no end the range is 30 to 150 s, and an end of 200 also gives 150. An end
    // before the start leaves nothing and is refused below.
    const double end = std::fmin(number_arg(args, "end").value_or(start + kLongestRange), start + kLongestRange);
    // The decoder calls this with the file's own rate, unknown until the file is open. At 48000 Hz
    // a start of 1.5 s becomes frame 72000.
    const auto span = [&](double r) {
      return FrameSpan{saturating_cast<std::uint64_t>(start * r), saturating_cast<std::uint64_t>(end * r)};
    };
    DecodeOptions decode;
    // Lets a stopped background job leave a long decode early.
    decode.stopped = current_job_stop_requested;
    auto decoded = decode_audio_part(path, span, decode);
    if (auto* error = std::get_if<std::string>(&decoded)) return CommandResult::error(*error);
    DecodedPart& part = std::get<DecodedPart>(decoded);
    if (part.channels.empty() || !(part.sample_rate > 0.0)) return CommandResult::error("that file has no audio");
    rate = part.sample_rate;
    // The range as the file holds it: a file that ends sooner ends it there.
    const double kept = static_cast<double>(part.channels.front().size()) / rate;
    if (!(kept > kShortestRange)) return CommandResult::error("that range of the file is empty");
    // At most the first two channels are kept; min keeps resize from adding an empty one to a mono
    // file.
    part.channels.resize(std::min<std::size_t>(part.channels.size(), 2));
    channels = std::move(part.channels);
    state.from = display_name(path);
  } else {
    // The parsed state is kept whole, so the re-cut retains the source path and the name it came
    // from.
    state = parse_snib_state(ctx.state);
    if (!state.source) return CommandResult::error("this Snib has no recording yet: open or drop an audio file");
    // A re-cut holds to the same range as a fresh cut: the first kLongestRange of the recording.
    DecodeOptions decode;
    decode.stopped = current_job_stop_requested;
    const auto span = [](double r) { return FrameSpan{0, saturating_cast<std::uint64_t>(kLongestRange * r)}; };
    auto decoded = decode_audio_part(std::filesystem::path(*state.source), span, decode);
    if (auto* error = std::get_if<std::string>(&decoded)) return CommandResult::error(*error);
    DecodedPart& audio = std::get<DecodedPart>(decoded);
    rate = audio.sample_rate;
    audio.channels.resize(std::min<std::size_t>(audio.channels.size(), 2));
    channels = std::move(audio.channels);
  }

  // Mixed and held as the players hold samples: NaN is silence and a value past the loudest
  // playable one is held there, so two channels near the float limit mix to a finite signal.
  std::vector<float> mono;
  if (channels.size() == 1) {
    mono.resize(channels[0].size());
    std::transform(channels[0].begin(), channels[0].end(), mono.begin(), playable_sample);
  } else if (channels.size() == 2) {
    // The shorter channel sets the length, so no read goes past its end.
    const std::size_t n = std::min(channels[0].size(), channels[1].size());
    mono.resize(n);
    for (std::size_t i = 0; i < n; ++i) mono[i] = (playable_sample(channels[0][i]) + playable_sample(channels[1][i])) * 0.5f;
  }
  std::vector<Slice> slices = cut_recording(mono, static_cast<float>(rate), options, limit);
  if (slices.empty()) return CommandResult::error("found nothing to cut in that audio (silent?)");

  // Saved only once the cut has found something, so a silent file leaves no recording behind.
  if (fresh) {
    // Saves the unmixed channels of the chosen range alone. Slice times therefore count from the
    // start of the range: with start 30, a slice at 0 s lies 30 s into the user's file.
    SavedRecording saved = save_recording(channels, rate, state.from);
    if (!saved.ok()) return CommandResult::error(saved.error);
    // From here on the state points to the saved recording, which is what a later re-cut reads.
    state.source = saved.path;
  }
  state.how = how_name(options.how);
  state.slices = std::move(slices);
  const std::size_t n = state.slices.size();
  ctx.state = write_snib_state(state);
  // At least one slice exists here, so n - 1 cannot wrap. With 12 selected, a re-cut to 8 slices
  // selects 7.
  ctx.params["slice"] = std::fmin(present_slice(ctx), static_cast<double>(n - 1));
  return CommandResult::value(Json{{"cuts", n}, {"from", state.from}});
}

// The slice numbers "slice" chooses, or the error text.
std::variant<std::vector<std::size_t>, std::string> chosen_slices(const Json& v, std::size_t count) {
  static const std::string kWrongForm = "slice: a number from 0, or \"all\"";
  std::optional<std::uint64_t> n;
  // The number as the user wrote it: 1e20 is no cut 1e20, not the largest whole number.
  const std::string given = v.is_string()         ? echoed_text(v.get<std::string>())
                            : v.is_number_float() ? format_number(v.get<double>())
                                                  : v.dump();
  if (v.is_string()) {
    const std::string text = v.get<std::string>();
    // On an empty list "all" gives no picks and no error, unlike a number, which is refused there.
    if (equals_ignoring_ascii_case(text, "all")) {
      std::vector<std::size_t> all(count);
      for (std::size_t i = 0; i < count; ++i) all[i] = i;
      return all;
    }
    std::string_view digits = text;
    // from_chars does not accept a leading plus, so it is taken off first.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    // Text must be digits alone: "-1" and "3.0" are refused, although the JSON number 3.0 is
    // accepted.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return kWrongForm;
    std::uint64_t parsed = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    // Digits beyond 64 bits set ec and end as the wrong form, not as a missing cut.
    if (ec != std::errc() || end != digits.data() + digits.size()) return kWrongForm;
    n = parsed;
  } else {
    n = whole(&v);
    if (!n) return kWrongForm;
  }
  if (*n >= count) {
    return "no cut " + echoed_text(given) + ": this Snib has " + std::to_string(count) + " (0 to " +
           std::to_string(count == 0 ? 0 : count - 1) + ")";
  }
  return std::vector<std::size_t>{static_cast<std::size_t>(*n)};
}

// Infinity stands for an unknown length, so an end nudge then has no upper limit instead of
// failing.
double recording_length(const SnibState& state) {
  if (!state.source) return std::numeric_limits<double>::infinity();
  auto loaded = load_cached_sample(*state.source);
  const SampleRef* sample = std::get_if<SampleRef>(&loaded);
  if (!sample || !*sample || !((*sample)->data.rate() > 0.0f)) return std::numeric_limits<double>::infinity();
  return static_cast<double>((*sample)->data.frames()) / static_cast<double>((*sample)->data.rate());
}

// Applies the edits to each pick, then the selection, then the removal. Edits whose value is
// missing or of the wrong type are skipped.
CommandResult slice_command(const Json& args, CommandContext& ctx) {
  SnibState state = parse_snib_state(ctx.state);
  const Json* which = arg(args, "slice");
  if (!which) return CommandResult::error("missing 'slice'");
  auto chosen = chosen_slices(*which, state.slices.size());
  if (auto* error = std::get_if<std::string>(&chosen)) return CommandResult::error(*error);
  const std::vector<std::size_t>& picks = std::get<std::vector<std::size_t>>(chosen);

  const auto gain = number_arg(args, "gain_db");
  const auto tune = number_arg(args, "tune");
  const Json* reverse = arg(args, "reverse");
  const auto start_ms = number_arg(args, "start_ms");
  const auto end_ms = number_arg(args, "end_ms");
  const Json* name = arg(args, "name");
  // The recording is loaded only when a nudge is asked for, so changing a gain or a name does not
  // wait for it.
  const double length = (start_ms || end_ms) ? recording_length(state) : 0.0;
  for (std::size_t i : picks) {
    Slice& s = state.slices[i];
    // Gain and tune replace the old value, whereas start_ms and end_ms are added to it, so
    // repeating a nudge moves the edge again.
    if (gain) s.gain_db = static_cast<float>(std::clamp(*gain, -24.0, 12.0));
    if (tune) s.tune = static_cast<float>(std::clamp(*tune, -24.0, 24.0));
    if (reverse && reverse->is_boolean()) s.rev = reverse->get<bool>();
    // A nudge whose limits cross (a slice ending before 0.02 s, a recording shorter than the
    // start plus 0.02 s) has nowhere to go that keeps the end after the start: it is left out.
    if (start_ms && s.e - kShortestSlice >= 0.0) s.s = std::clamp(s.s + *start_ms / 1000.0, 0.0, s.e - kShortestSlice);
    // Runs after the start has moved and is limited by its new place. For a slice from 1.0 to 2.0
    // s, start_ms 500 gives 1.5; end_ms -800 would then give 1.2 and is held at 1.52.
    if (end_ms && length >= s.s + kShortestSlice)
      s.e = std::clamp(s.e + *end_ms / 1000.0, s.s + kShortestSlice, length);
    if (name && name->is_string()) s.name = name->get<std::string>();
  }
  const Json* select = arg(args, "select");
  // With "all" this selects slice 0. It precedes the removal, so the number refers to the list
  // before anything is erased.
  if (select && select->is_boolean() && select->get<bool>() && !picks.empty())
    ctx.params["slice"] = static_cast<double>(picks.front());
  const Json* remove = arg(args, "remove");
  if (remove && remove->is_boolean() && remove->get<bool>()) {
    // The picks are in rising order, and erasing from the back keeps the smaller indices valid.
    for (auto it = picks.rbegin(); it != picks.rend(); ++it)
      state.slices.erase(state.slices.begin() + static_cast<std::ptrdiff_t>(*it));
    // An empty list selects 0. Otherwise only a selection past the new end moves: with 5 slices
    // and 4 selected, removing one selects 3.
    const double last = state.slices.empty() ? 0.0 : static_cast<double>(state.slices.size() - 1);
    ctx.params["slice"] = std::fmin(present_slice(ctx), last);
  }
  ctx.state = write_snib_state(state);
  return CommandResult::value(Json{{"cuts", state.slices.size()}});
}

}  // namespace

CommandResult run_snib_command(std::string_view name, const Json& args, CommandContext& ctx) {
  if (ctx.device != "snib") return CommandResult::not_handled();
  if (name == "snib") return cut_command(args, ctx);
  if (name == "snib_slice") return slice_command(args, ctx);
  return CommandResult::not_handled();
}

// Only reads the context. Returns nothing when neither "note" nor "slice" is a whole number, or
// when there are no slices.
std::optional<SnibAudition> snib_audition_note(const CommandContext& ctx, const Json& args) {
  const SnibState state = parse_snib_state(ctx.state);
  std::uint64_t selected = saturating_cast<std::uint64_t>(std::fmax(slice_value(ctx).value_or(0.0), 0.0));
  if (!args.is_object()) return std::nullopt;
  SnibAudition out;
  // A note wins over a slice. It sets only the key, and the length still comes from the slice
  // selected in the parameters.
  if (auto note = whole(arg(args, "note"))) {
    out.key = static_cast<std::uint8_t>(std::min<std::uint64_t>(*note, 127));
  } else if (auto slice = whole(arg(args, "slice"))) {
    selected = *slice;
    // Slice 0 plays key 36 and each next slice one key higher. The limit of 91 keeps the key at
    // 127 or below, so slice 100 also gives 127.
    out.key = static_cast<std::uint8_t>(36 + std::min<std::uint64_t>(*slice, 91));
  } else {
    return std::nullopt;
  }
  if (state.slices.empty()) return std::nullopt;
  // A number past the end uses the last slice's length.
  const Slice& s = state.slices[static_cast<std::size_t>(std::min<std::uint64_t>(selected, state.slices.size() - 1))];
  // A slice of 0.03 s sounds for 0.1 s and one of 6 s for 4 s.
  out.seconds = std::clamp(std::fmax(s.e - s.s, 0.1), 0.1, 4.0);
  return out;
}

}  // namespace hm
