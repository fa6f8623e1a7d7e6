// Arguments, audio files, the built-in signal and the host-side meters of hushmere-render.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string_view>

#include "engine/util/json_write.h"
#include "engine/util/number_text.h"
#include "engine/util/unicode_text.h"
#include "tools/hushmere-render/render_job.h"

namespace hm::render {
namespace {

std::optional<double> number(std::string_view s) { return parse_number(s); }

// Four numbers separated by commas, as --note and --midi take them.
bool split_numbers(std::string_view text, double (&f)[4]) {
  std::string_view rest = text;
  for (int k = 0; k < 4; ++k) {
    // The first three fields end at a comma and the fourth takes all that is left. "0.5,60,100"
    // fails at the third field, because no comma follows it, and a fifth number stays inside the
    // fourth field's text.
    const auto comma = k < 3 ? rest.find(',') : rest.size();
    auto n = comma == std::string_view::npos ? std::nullopt : number(rest.substr(0, comma));
    if (!n) return false;
    f[k] = *n;
    rest = comma < rest.size() ? rest.substr(comma + 1) : std::string_view();
  }
  return true;
}

// An option's value as an error repeats it: quoted, and cut when long.
std::string bad(std::string_view option, std::string_view text, std::string_view why = {}) {
  std::string line = "bad " + std::string(option) + " '" + echoed_text(text) + "'";
  if (!why.empty()) line += ": " + std::string(why);
  return line;
}

// NaN fails the comparisons and infinity fails the finite bounds, so a value that passes converts
// to an integer type exactly: 60 passes for 0 to 127, 60.5 and 128 do not.
bool whole_in(double v, double lo, double hi) { return v >= lo && v <= hi && v == std::floor(v); }

// "name=value" or "name@seconds=value"
bool split_assignment(std::string_view arg, char at, std::string& name, std::string_view& rest) {
  // Splits at the first separator, so the name cannot contain it. An empty name is refused, while
  // an empty value is left to the number parser. name is a copy, but rest is a view into arg and
  // lives only as long as the argument text.
  const auto eq = arg.find(at);
  if (eq == std::string_view::npos || eq == 0) return false;
  name = std::string(arg.substr(0, eq));
  rest = arg.substr(eq + 1);
  return true;
}

// The options that take a value, so that an unknown last option is not taken for one missing it.
constexpr std::string_view kValueOptions[] = {
    "--plugin", "--device",  "--in",  "--sidechain", "--out",  "--state", "--save-state", "--rate",
    "--block",  "--seconds", "--set", "--auto",      "--note", "--tempo", "--locate", "--midi"};

// "3600 s at 48000 Hz"
std::string longest_render(double rate) {
  // The limit is a count of frames, so the seconds shrink as the rate grows: 172800000 frames last
  // 1800 s at 96000 Hz.
  return format_number(static_cast<double>(kMaxFrames) / rate) + " s at " + format_number(rate) + " Hz";
}

}  // namespace

// Turns a library's or the system's message into the tail of a one-line error: "System error : No
// such file or directory." becomes "no such file or directory".
std::string plain_reason(std::string_view text) {
  for (std::string_view prefix : {"System error : ", "Error : "})
    if (text.substr(0, prefix.size()) == prefix) text.remove_prefix(prefix.size());
  // The cast matters here and below: isspace and tolower are undefined for a negative char, which
  // a byte of UTF-8 text can be.
  while (!text.empty() && (text.back() == '.' || std::isspace(static_cast<unsigned char>(text.back()))))
    text.remove_suffix(1);
  std::string s(text);
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

// Returns the reason why a path cannot be read, or none when it can. errno is turned into text
// right after the call that set it, before another call can change it.
std::optional<std::string> unreadable(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return plain_reason(std::strerror(errno));
  // stat and access both succeed on a readable directory, so it needs its own test to get a clear
  // reason.
  if (S_ISDIR(st.st_mode)) return plain_reason(std::strerror(EISDIR));
  if (access(path.c_str(), R_OK) != 0) return plain_reason(std::strerror(errno));
  return std::nullopt;
}

// The limits and defaults in this text are typed out, not built from the constants, so a change to
// kMaxBlock or to a default of RenderJob has to be repeated here. It goes to stdout for --help and
// to stderr after an argument error.
const char* const kUsage =
    "usage: hushmere-render --describe [PATH]   what a host sees of the plug-in library\n"
    "       hushmere-render [options]\n"
    "  --plugin PATH          plug-in library (default: the build's Hushmere.clap)\n"
    "  --device ID            render a device of the registry directly, as the shell drives it\n"
    "  --in FILE              input audio (default: the built-in test signal)\n"
    "  --sidechain FILE       sidechain input\n"
    "  --out FILE             write the output as a 32-bit float WAV file\n"
    "  --state FILE           load before rendering: a saved plug-in state (with --device: the\n"
    "                         device's own state text; an empty file is no state)\n"
    "  --save-state FILE      save the plug-in's state after rendering (with --device: the\n"
    "                         device's state text, as its commands left it; empty for none)\n"
    "  --rate HZ              sample rate, 8000 to 768000 (default: the input file's, else 48000)\n"
    "  --block FRAMES         host block size, 1 to 65536 (default 512)\n"
    "  --seconds S            length of the built-in signal (default 2)\n"
    "  --set NAME=VALUE       parameter value before rendering (catalog name)\n"
    "  --command NAME JSON    with --device: run a device command after the values and apply its\n"
    "                         answer's parameters and state as the editor does; the report lists\n"
    "                         each answer, and a command that fails changes nothing and fails the\n"
    "                         run once the render is done\n"
    "  --auto NAME@SEC=VALUE  automation point\n"
    "  --note SEC,KEY,VEL,LEN note: start and length in seconds, key and velocity 0..127\n"
    "  --midi SEC,STATUS,DATA1,DATA2  a raw MIDI message at SEC seconds; bytes 0..255\n"
    "  --tempo BPM            transport tempo (default 120)\n"
    "  --play                 transport playing\n"
    "  --locate SEC=TO        song position jumps to TO seconds at output second SEC\n"
    "  --offline              render mode offline\n"
    "  -h, --help             this text\n"
    "A render is at most 172800000 frames long (an hour at 48000 Hz), an input file as well.\n"
    "The report's \"warnings\" (also written here, one line each) say what went wrong without\n"
    "stopping the render: a damaged input's end, output samples that are not finite, and with\n"
    "--device a state, kit, instrument or recording that did not load as named.\n";

// Fills job from left to right and returns the first error, or none. Checks that need one option
// alone happen in the loop; those that depend on several come after it, so the order of options
// does not matter to them. Times are only collected here, because the sample rate may still come
// from the input file; check_times tests them later.
std::optional<std::string> parse_job(int argc, char** argv, RenderJob& job) {
  std::string_view seconds_text = "2";
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      // Moves the loop's own index, so the value is not read again as an option. Whatever follows
      // is taken as the value: "--in --play" names a file called "--play".
      return std::string_view(argv[++i]);
    };
    if (a == "--help" || a == "-h") {
      job.help = true;
      // Help ends the parse without an error, so the caller has to look at job.help after the
      // result. Later arguments are not checked, but an error before --help is still reported.
      return std::nullopt;
    }
    if (a == "--play") { job.playing = true; continue; }
    if (a == "--offline") { job.offline = true; continue; }
    if (a == "--command") {
      // The last of the two arguments is argv[i + 2], so that index must be below argc.
      if (i + 2 >= argc) return "--command needs a NAME and a JSON argument";
      job.commands.emplace_back(argv[i + 1], argv[i + 2]);
      i += 2;
      continue;
    }
    if (std::find(std::begin(kValueOptions), std::end(kValueOptions), a) == std::end(kValueOptions))
      return "unknown option " + echoed_text(a);
    auto v = value();
    if (!v) return "missing value after " + std::string(a);
    if (a == "--plugin") job.plugin_path = *v;
    else if (a == "--device") job.device = std::string(*v);
    else if (a == "--in") job.input = std::string(*v);
    else if (a == "--sidechain") job.sidechain = std::string(*v);
    else if (a == "--out") job.output = std::string(*v);
    else if (a == "--state") job.state_in = std::string(*v);
    else if (a == "--save-state") job.state_out = std::string(*v);
    else if (a == "--rate") {
      auto n = number(*v);
      // The range is tested as a negated "inside", because NaN makes each comparison false and
      // would slip through a test for "below or above".
      if (!n || !(*n >= kMinRate && *n <= kMaxRate))
        return bad(a, *v, "the rate must be " + format_number(kMinRate) + " to " + format_number(kMaxRate) + " Hz");
      job.sample_rate = *n, job.rate_given = true;
    } else if (a == "--block") {
      // A block that truncates to 0 frames would never advance the render.
      auto n = number(*v);
      if (!n || !whole_in(*n, 1, kMaxBlock))
        return bad(a, *v, "the block must be a whole number of frames, 1 to " + std::to_string(kMaxBlock));
      job.block = static_cast<std::uint32_t>(*n);
    } else if (a == "--seconds" || a == "--tempo") {
      auto n = number(*v);
      // !(*n > 0) refuses zero, negative numbers and NaN; isfinite refuses infinity.
      if (!n || !(*n > 0) || !std::isfinite(*n)) return "bad number for " + std::string(a);
      // The text is kept for the length checks after the loop, which repeat it in their errors. It
      // stays "2", the default, when --seconds is not given.
      if (a == "--seconds") job.seconds = *n, seconds_text = *v;
      if (a == "--tempo") job.tempo = *n;
    } else if (a == "--set") {
      std::string name;
      std::string_view rest;
      // A failed split and a failed number both end as an empty n, so one message covers both.
      // Repeated names are kept in the order given.
      auto n = split_assignment(*v, '=', name, rest) ? number(rest) : std::nullopt;
      if (!n) return bad(a, *v, "takes NAME=VALUE");
      job.values.emplace_back(name, *n);
    } else if (a == "--auto") {
      std::string name, time_text;
      std::string_view rest, value_text;
      std::optional<double> t, n;
      if (split_assignment(*v, '@', name, rest) && split_assignment(rest, '=', time_text, value_text))
        t = number(time_text), n = number(value_text);
      if (!t || !n) return bad(a, *v, "takes NAME@SEC=VALUE");
      // The value keeps the shell's rule (a non-finite one counts as the default); the time
      // must be one the render reaches.
      if (!std::isfinite(*t)) return bad(a, *v, "the time must be finite");
      if (*t < 0) return bad(a, *v, "the time must be 0 or more");
      job.automation.push_back({name, *t, *n});
      // The option and its text go along with the time so that check_times can quote the argument
      // as it was typed.
      job.times.push_back({std::string(a), std::string(*v), *t});
    } else if (a == "--locate") {
      std::string at_text;
      std::string_view to_text;
      auto at = split_assignment(*v, '=', at_text, to_text) ? number(at_text) : std::nullopt;
      auto to = at ? number(to_text) : std::nullopt;
      if (!at || !to) return bad(a, *v, "takes SEC=TO");
      if (!std::isfinite(*at) || !std::isfinite(*to)) return bad(a, *v, "both times must be finite");
      if (*at < 0 || *to < 0) return bad(a, *v, "both times must be 0 or more");
      job.locates.push_back({*at, *to});
      // Both times must lie within the longest render, so checking the larger one covers the two.
      job.times.push_back({std::string(a), std::string(*v), std::max(*at, *to)});
    } else if (a == "--note") {
      double f[4];
      if (!split_numbers(*v, f)) return bad(a, *v, "takes SEC,KEY,VEL,LEN");
      if (!std::all_of(std::begin(f), std::end(f), [](double x) { return std::isfinite(x); }))
        return bad(a, *v, "every number must be finite");
      if (f[0] < 0 || f[3] < 0) return bad(a, *v, "the start and the length must be 0 or more");
      if (!whole_in(f[1], 0, 127)) return bad(a, *v, "the key must be a whole number, 0 to 127");
      if (!whole_in(f[2], 0, 127)) return bad(a, *v, "the velocity must be a whole number, 0 to 127");
      job.notes.push_back({f[0], static_cast<int>(f[1]), static_cast<int>(f[2]), f[3]});
      // The start and the length are each held to the longest render, not their sum, so a note's
      // end lies at most two such lengths in.
      job.times.push_back({std::string(a), std::string(*v), std::max(f[0], f[3])});
    } else if (a == "--midi") {
      double f[4];
      if (!split_numbers(*v, f)) return bad(a, *v, "takes SEC,STATUS,DATA1,DATA2");
      if (!std::all_of(std::begin(f), std::end(f), [](double x) { return std::isfinite(x); }))
        return bad(a, *v, "every number must be finite");
      if (f[0] < 0) return bad(a, *v, "the time must be 0 or more");
      // f[0] is the time, so the bytes start at 1. The range check makes the casts to uint8_t
      // below exact: 144 is kept, while 256 would wrap to 0.
      for (int k = 1; k < 4; ++k)
        if (!whole_in(f[k], 0, 255)) return bad(a, *v, "each byte must be a whole number, 0 to 255");
      job.midi.push_back({f[0], static_cast<std::uint8_t>(f[1]), static_cast<std::uint8_t>(f[2]),
                          static_cast<std::uint8_t>(f[3])});
      job.times.push_back({std::string(a), std::string(*v), f[0]});
    }
  }
  // A plug-in's commands run in its editor, which an offline render does not open.
  if (!job.commands.empty() && !job.device) return "--command needs --device";
  // Only the built-in signal takes its length from --seconds; with an input file the option has no
  // part in these checks.
  if (!job.input) {
    // Rounds as the caller does when it makes the signal. At 48000 Hz, 0.00001 s is 0.48 frames
    // and rounds to 0, which is refused; 0.00002 s is 0.96 and gives one frame.
    const double frames = std::round(job.seconds * job.sample_rate);
    if (frames < 1)
      return bad("--seconds", seconds_text, "shorter than one frame at " + format_number(job.sample_rate) + " Hz");
    // Compared as a double, before any conversion to an integer, so that a huge --seconds cannot
    // overflow first.
    if (frames > static_cast<double>(kMaxFrames))
      return bad("--seconds", seconds_text,
                 "a render is at most " + std::to_string(kMaxFrames) + " frames (" + longest_render(job.sample_rate) +
                     ")");
  }
  return std::nullopt;
}

// Has to run once job.sample_rate is final, which is after an input file is opened. The same time
// can pass at one rate and fail at another: 3000 s is within the limit at 48000 Hz, but past the
// 1800 s allowed at 96000 Hz.
std::optional<std::string> check_times(const RenderJob& job) {
  const double limit = static_cast<double>(kMaxFrames) / job.sample_rate;
  for (const TimeArg& t : job.times)
    if (t.seconds > limit) return bad(t.option, t.text, "past the longest render, " + longest_render(job.sample_rate));
  return std::nullopt;
}

std::optional<std::string> read_text(const std::string& path, std::string& out) {
  // Asked first because a failed ifstream carries no reason of its own. The stream is still tested
  // below, since the file can change between the two steps.
  if (auto why = unreadable(path)) return "cannot read " + path + ": " + *why;
  std::ifstream f(path, std::ios::binary);
  if (!f) return "cannot read " + path;
  try {
    // An empty file is a success and leaves out empty.
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {  // the stream library's way of saying read() failed
    return "cannot read " + path;
  }
  return std::nullopt;
}

std::optional<std::string> write_text(const std::string& path, const std::string& text) {
  // Cleared so that a failure which sets no errno is not reported with the reason of some earlier
  // call.
  errno = 0;
  std::ofstream f(path, std::ios::binary);
  // The flush pushes buffered bytes out while the result can still be checked; a full disk would
  // otherwise show up only in the destructor, which reports nothing.
  if (!(f << text) || !f.flush())
    return "cannot write " + path + (errno ? ": " + plain_reason(std::strerror(errno)) : "");
  return std::nullopt;
}

// Maps an output frame to a song position through the latest jump at or before it. With "1=5" at
// 48000 Hz, frame 72000 is 24000 past the jump at 48000 and gives 240000 + 24000 = 264000. Before
// the first jump the position is the frame itself.
std::uint64_t song_frame(const RenderJob& job, std::uint64_t frame, double rate) {
  // check_times has bounded the seconds for this rate, which keeps the product well inside the
  // integer range.
  const auto frames = [rate](double seconds) { return static_cast<std::uint64_t>(std::llround(seconds * rate)); };
  std::uint64_t position = frame, latest = 0;
  bool moved = false;
  for (const Locate& l : job.locates) {
    const std::uint64_t at = frames(l.at_seconds);
    // Skips jumps still ahead and those older than the one in use, so the locates need no sorting.
    // The comparison is strict: of two jumps at the same frame, the one given later wins.
    if (at > frame || (moved && at < latest)) continue;
    latest = at;
    moved = true;
    position = frames(l.to_seconds) + (frame - at);
  }
  return position;
}

// Takes one block of output. The meters and the frame count run even when no file is wanted, and
// before the write, so a failed write leaves its block counted.
std::optional<std::string> RenderIo::put(const float* left, const float* right, std::size_t n) {
  meters_.add(left, right, n);
  frames_ += n;
  if (!out_path_) return std::nullopt;
  // The file is opened by the first block, so a render that fails before any output leaves an
  // existing file at that path untouched.
  if (!out_) {
    std::string error;
    out_ = AudioOutput::open(*out_path_, in.sample_rate(), error);
    if (!out_) return error;
  }
  return out_->write(left, right, n);
}

// Call after the last put and before report, which prints the warnings gathered here. A read error
// on either input fails the render; a note on an input or non-finite samples only add a warning.
// The output is closed last, and its result becomes the result of the render.
std::optional<std::string> RenderIo::finish() {
  if (in.error()) return in.error();
  if (side && side->error()) return side->error();
  // side is null when no sidechain was given, hence the test in the loop.
  for (const AudioInput* input : {&in, side})
    if (input && input->note()) warnings.push_back(*input->note());
  if (meters_.non_finite() > 0)
    warnings.push_back(std::to_string(meters_.non_finite()) + " output samples are not finite (NaN or infinite)");
  if (out_) return out_->close();
  return std::nullopt;
}

// Writes to stderr as well as into the JSON, so a second call would repeat each warning there.
void RenderIo::report(OrderedJson& report) const {
  report["frames"] = frames_;
  report["non_finite_samples"] = meters_.non_finite();
  report["meters"] = meters_.json();
  OrderedJson list = OrderedJson::array();
  for (const std::string& w : warnings) {
    std::cerr << "hushmere-render: " << w << "\n";
    list.push_back(w);
  }
  report["warnings"] = std::move(list);
}

}  // namespace hm::render
