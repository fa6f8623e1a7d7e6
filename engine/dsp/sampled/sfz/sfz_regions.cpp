/*
 * Turns the regions of a parsed SFZ document into mapped regions and fills an import report on the
 * way. The control opcodes come first, because the controller defaults they set decide which
 * regions can sound. Each region then passes a chain of checks on sample, controllers, file, keys
 * and velocities; the first failure counts a reason in the report and drops the region. Opcode
 * values are read by small helpers that return nothing for absent or unreadable text, so one
 * fallback serves both cases. Loop points and root notes stored in WAV files fill gaps the opcodes
 * leave.
 */
#include "engine/dsp/sampled/sfz/sfz_regions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>

#include "engine/dsp/sampled/sfz/sfz_notes.h"
#include "engine/dsp/sampled/library/manifest.h"
#include "engine/dsp/sampled/sfz/sfz_paths.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"
#include "engine/util/user_files.h"

namespace hm::sfz {
namespace {

// Names are compared in the form normalize_opcode_name gives, so "loccN" covers "locc1" and
// "locc64". The list steers only the report's used and ignored counts: an opcode newly read below
// must be added here too, or it is reported as ignored.
constexpr std::array<std::string_view, 40> kUsedOpcodes = {
    "sample",           "lokey",          "hikey",           "key",
    "pitch_keycenter",  "lovel",          "hivel",           "seq_length",
    "seq_position",     "lorand",         "hirand",          "trigger",
    "sw_last",          "sw_lokey",       "sw_hikey",        "sw_label",
    "sw_default",       "group_label",    "master_label",    "global_label",
    "region_label",     "tune",           "transpose",       "pitch_keytrack",
    "volume",           "amplitude",      "global_volume",   "master_volume",
    "group_volume",     "global_amplitude", "master_amplitude", "group_amplitude",
    "loop_mode",        "loop_start",     "loop_end",        "ampeg_release",
    "offset",           "end",            "loccN",           "hiccN"};

constexpr std::size_t kMaxMissingFiles = 20;

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

// The controller number after `prefix`: an optional "+", digits only, at most 127.
std::optional<std::size_t> controller_number(std::string_view name, std::string_view prefix) {
  // With prefix "locc", "locc64" and "locc+64" give 64, while "locc", "locc128" and "locc1x" give
  // nothing.
  if (!name.starts_with(prefix)) return std::nullopt;
  std::string_view rest = name.substr(prefix.size());
  if (rest.starts_with('+')) rest.remove_prefix(1);
  if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  if (ec != std::errc() || end != rest.data() + rest.size() || n > 127) return std::nullopt;
  return static_cast<std::size_t>(n);
}

const std::string* find(const SfzOpcodes& opcodes, std::string_view name) {
  const auto it = opcodes.find(name);
  return it == opcodes.end() ? nullptr : &it->second;
}

std::optional<double> number_of(const SfzOpcodes& opcodes, std::string_view name) {
  const std::string* value = find(opcodes, name);
  return value ? read_sfz_number(*value) : std::nullopt;
}

// Widened to 64 bits so that a key offset can be added to a saturated 32-bit note without
// overflow.
std::optional<std::int64_t> note_of(const SfzOpcodes& opcodes, std::string_view name) {
  const std::string* value = find(opcodes, name);
  if (!value) return std::nullopt;
  const auto note = parse_sfz_note(*value);
  return note ? std::optional<std::int64_t>(*note) : std::nullopt;
}

std::uint8_t note_byte(std::int64_t note) {
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(note, 0, 127));
}

// Built byte by byte, lowest first, so the result does not depend on the machine's byte order or
// on alignment.
std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

}  // namespace

// Only trailing digits are replaced: "locc64" becomes "loccN", while "eq1_gain" and a name made of
// digits alone stay as they are.
std::string normalize_opcode_name(std::string_view name) {
  std::size_t digits_start = name.size();
  while (digits_start > 0 && name[digits_start - 1] >= '0' && name[digits_start - 1] <= '9') {
    --digits_start;
  }
  if (digits_start == name.size() || digits_start == 0) return std::string(name);
  return std::string(name.substr(0, digits_start)) + "N";
}

std::optional<double> read_sfz_number(std::string_view value) {
  const auto v = parse_number(trim_unicode(value));
  // "nan", "inf" and values past 32-bit float would reach levels and tunings that the saved
  // manifest cannot hold: they read as unreadable.
  if (!v || !std::isfinite(*v) || std::fabs(*v) > std::numeric_limits<float>::max()) {
    return std::nullopt;
  }
  return v;
}

// Each early return hands back what is known so far, so an unreadable or non-WAV file simply
// yields no root and no loop.
SampleLoopInfo read_wav_smpl(const std::filesystem::path& path) {
  SampleLoopInfo info;
  auto opened = open_regular_file(path);
  auto* file = std::get_if<ReadableFile>(&opened);
  if (!file) return info;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(::fdopen(file->fd(), "rb"), &std::fclose);
  if (!stream) return info;
  // The stream closes the descriptor from here on, so the file object lets go of it. This must
  // wait until fdopen has succeeded; before that the stream owns nothing.
  file->release();
  const auto read = [&](void* to, std::size_t n) { return std::fread(to, 1, n, stream.get()) == n; };
  unsigned char head[12];
  if (!read(head, sizeof head)) return info;
  if (std::string_view(reinterpret_cast<char*>(head), 4) != "RIFF" ||
      std::string_view(reinterpret_cast<char*>(head) + 8, 4) != "WAVE") {
    return info;
  }
  // The chunk limit bounds the work on a file made of countless tiny chunks.
  for (int chunk = 0; chunk < 64; ++chunk) {
    unsigned char header[8];
    if (!read(header, sizeof header)) return info;
    const std::uint32_t size = le32(header + 4);
    if (std::string_view(reinterpret_cast<char*>(header), 4) != "smpl" || size < 36) {
      // RIFF chunks are padded to an even length, so a size of 5 skips 6 bytes. The size is
      // widened first, so adding the pad cannot wrap. A seek past the end is caught by the next
      // header read.
      if (::fseeko(stream.get(), static_cast<off_t>(size) + (size & 1u), SEEK_CUR) != 0) return info;
      continue;
    }
    std::array<unsigned char, 4096> body{};
    // A large chunk is read only in part; the fields used here all lie in its first 60 bytes.
    const std::size_t want = std::min<std::size_t>(size, body.size());
    if (!read(body.data(), want)) return info;
    const std::uint32_t unity = le32(body.data() + 12);
    if (unity <= 127) info.root = static_cast<std::uint8_t>(unity);
    // The fixed part takes 36 bytes and the first loop record 24, hence 60. Offset 28 holds the
    // loop count, and only the first loop is used.
    if (size >= 60 && le32(body.data() + 28) != 0) {
      const std::uint32_t start = le32(body.data() + 44);
      const std::uint32_t end = le32(body.data() + 48);
      // The stored end is the last frame played, while info.loop ends one past it: 100 and 199
      // become {100, 200}. Widening before the + 1 keeps the largest 32-bit end from wrapping to
      // 0.
      if (start < end) info.loop = std::pair<std::uint64_t, std::uint64_t>{start, std::uint64_t{end} + 1};
    }
    return info;
  }
  return info;
}

// The plain fields of the report are overwritten, but its counts and lists are added to, so a
// report that was already filled would mix two imports.
SfzRegionPass map_sfz_region_pass(const std::filesystem::path& sfz_path, const SfzDocument& doc,
                                  ImportReport& report) {
  report.sfz = sampled::path_text(sfz_path);
  report.skipped_headers = doc.skipped_headers;
  report.notes = doc.warnings;
  report.regions = doc.regions.size();

  // Controllers without a set_cc opcode, or with an unreadable one, rest at 0.
  std::array<double, 128> cc_defaults{};
  for (const auto& [name, value] : doc.control) {
    if (const auto n = controller_number(name, "set_cc")) {
      cc_defaults[*n] = read_sfz_number(value).value_or(0.0);
    }
    const std::string normalized = normalize_opcode_name(name);
    if (normalized == "set_ccN" || normalized == "note_offset" || normalized == "default_path" ||
        normalized == "octave_offset") {
      continue;
    }
    if (std::find(report.ignored_control.begin(), report.ignored_control.end(), normalized) ==
        report.ignored_control.end()) {
      report.ignored_control.push_back(normalized);
    }
  }

  SfzRegionPass pass;
  // Keyed by resolved path, so a WAV shared by many regions is opened for its loop data once per
  // pass.
  std::map<std::filesystem::path, SampleLoopInfo> sample_info;
  std::set<std::string> missing;
  const auto skip = [&](std::string_view reason) { ++report.skipped[std::string(reason)]; };

  for (const SfzRegion& region : doc.regions) {
    const SfzOpcodes& ops = region.opcodes;
    const std::string* sample_value = find(ops, "sample");
    const std::string_view sample = sample_value ? trim_unicode(*sample_value) : std::string_view();
    if (sample.empty()) {
      skip("no sample");
      continue;
    }
    // Counting comes before the remaining checks, so regions dropped further down still add to the
    // opcode counts; those without a sample do not.
    for (const auto& [name, value] : ops) {
      const std::string normalized = normalize_opcode_name(name);
      const bool used = std::find(kUsedOpcodes.begin(), kUsedOpcodes.end(), normalized) !=
                        kUsedOpcodes.end();
      ++(used ? report.used : report.ignored)[normalized];
    }
    if (sample.starts_with('*')) {
      skip("built-in generator sample (*sine, *noise ...)");
      continue;
    }

    bool controllers_pass = true;
    for (const auto& [name, value] : ops) {
      if (const auto n = controller_number(name, "locc")) {
        // With controller 1 resting at 0, locc1=64 fails since 0 >= 64 is false. Unreadable bounds
        // fall back to 0 and 127, which exclude no value in that range.
        controllers_pass = controllers_pass && cc_defaults[*n] >= read_sfz_number(value).value_or(0.0);
      } else if (const auto h = controller_number(name, "hicc")) {
        controllers_pass = controllers_pass && read_sfz_number(value).value_or(127.0) >= cc_defaults[*h];
      }
    }
    if (!controllers_pass) {
      skip("needs a controller away from its default (locc/hicc)");
      continue;
    }

    // The default path is a text prefix, not a folder to join: "Kits/Kick_" and "01.wav" give
    // "Kits/Kick_01.wav". Only the sample part has its backslashes turned here; resolve_sfz_path
    // converts any others for the lookup.
    std::string path_text = region.default_path;
    path_text += sample;
    std::replace(path_text.begin() + static_cast<std::ptrdiff_t>(region.default_path.size()),
                 path_text.end(), '\\', '/');
    const auto resolved = resolve_sfz_path(doc.folder, path_text);
    if (!resolved) {
      missing.insert(path_text);
      skip("sample file not found");
      continue;
    }
    // A FIFO would block the import for ever, a device or socket gives no file's bytes.
    if (regular_file_fault(*resolved)) {
      missing.insert(path_text);
      skip("sample is not a regular file");
      continue;
    }
    auto cached = sample_info.find(*resolved);
    if (cached == sample_info.end()) {
      cached = sample_info.emplace(*resolved, read_wav_smpl(*resolved)).first;
    }
    const SampleLoopInfo& info = cached->second;

    MappedRegion mapped;
    mapped.sample = *resolved;
    // Note arithmetic is wide: hostile values and offsets must not wrap into the key range.
    const std::int64_t k = region.key_offset;
    // The default range stays 0..127 whatever the offset; only notes that are written out get
    // shifted.
    std::int64_t lokey = 0, hikey = 127;
    if (const auto n = note_of(ops, "lokey")) lokey = *n + k;
    if (const auto n = note_of(ops, "hikey")) hikey = *n + k;
    const std::string* keycenter = find(ops, "pitch_keycenter");
    std::int64_t center = 60 + k;
    if (keycenter) {
      const std::string lowered = ascii_lower(trim_unicode(*keycenter));
      if (lowered == "sample") {
        // A root note read from the WAV, like the fallback of 60, is not shifted by the key
        // offset.
        center = info.root.value_or(60);
      } else {
        const auto n = parse_sfz_note(lowered);
        center = n ? *n + k : 60;
      }
    }
    if (const auto n = note_of(ops, "key")) {
      // "key" overrides lokey and hikey, but an explicit pitch_keycenter keeps its say. With an
      // offset of 12, key=c4 gives 72 for both ends and for the centre.
      lokey = hikey = *n + k;
      if (!keycenter) center = *n + k;
    }
    // Must run before the clamp to 0..127: a lokey of 130 would otherwise turn into 127 and sound
    // on the top key. A range only partly outside survives, so -5..20 later becomes 0..20.
    if (lokey > 127 || hikey < 0 || lokey > hikey) {
      skip("empty key range");
      continue;
    }

    const auto velocity = [&](std::string_view name, double fallback) {
      return static_cast<std::uint8_t>(
          saturating_cast<int>(std::clamp(number_of(ops, name).value_or(fallback), 1.0, 127.0)));
    };
    mapped.lovel = velocity("lovel", 1.0);
    mapped.hivel = velocity("hivel", 127.0);
    if (mapped.lovel > mapped.hivel) {
      skip("empty velocity range");
      continue;
    }

    if (const std::string* trigger = find(ops, "trigger")) {
      const std::string t = ascii_lower(trim_unicode(*trigger));
      if (t == "release" || t == "release_key") {
        mapped.trigger = RegionTrigger::release;
      } else if (t == "legato") {
        mapped.trigger = RegionTrigger::legato;
      } else if (t == "first") {
        // The trigger itself keeps its default here, as it does for any unlisted value; only the
        // report tells of the difference.
        ++report.ignored["trigger=first (played as attack)"];
      }
    }

    if (const auto v = number_of(ops, "seq_position")) mapped.seq_position = saturating_cast<std::int32_t>(*v);
    if (const auto v = number_of(ops, "lorand")) mapped.lorand_milli = round_to<std::int32_t>(*v * 1000.0);

    double gain = 0;
    for (std::string_view name : {"volume", "global_volume", "master_volume", "group_volume"}) {
      gain += number_of(ops, name).value_or(0.0);
    }
    for (std::string_view name :
         {"amplitude", "global_amplitude", "master_amplitude", "group_amplitude"}) {
      // Amplitudes are percentages converted to decibels: 100 adds 0 and 50 adds about -6. The
      // floor of 0.0001 turns zero or negative values into -80 dB and keeps the logarithm finite.
      if (const auto v = number_of(ops, name)) gain += 20.0 * std::log10(std::max(*v / 100.0, 0.0001));
    }
    mapped.gain_db = static_cast<float>(gain);

    const std::string* loop_mode = find(ops, "loop_mode");
    bool loop_wanted = false;
    if (loop_mode) {
      const std::string mode = ascii_lower(trim_unicode(*loop_mode));
      loop_wanted = mode == "loop_continuous" || mode == "loop_sustain";
      mapped.one_shot = mode == "one_shot";
    } else {
      // With no loop_mode at all, loop points in the WAV are enough to switch looping on.
      loop_wanted = info.loop.has_value();
    }
    if (loop_wanted) {
      const auto ls = number_of(ops, "loop_start");
      const auto le = number_of(ops, "loop_end");
      // loop_end names the last frame played, so 100 and 199 are stored as {100, 200}.
      if (ls && le && *le > *ls) {
        mapped.loop = std::pair<std::uint64_t, std::uint64_t>{
            saturating_cast<std::uint64_t>(*ls), saturating_cast<std::uint64_t>(*le + 1.0)};
      } else if (info.loop) {
        // A lone opcode is combined with the WAV's other point: a stored loop {100, 200} with
        // loop_start=150 gives {150, 200}. Nothing is set if the end does not lie after the start.
        const std::uint64_t start = ls ? saturating_cast<std::uint64_t>(*ls) : info.loop->first;
        const std::uint64_t end = le ? saturating_cast<std::uint64_t>(*le + 1.0) : info.loop->second;
        if (end > start) mapped.loop = std::pair<std::uint64_t, std::uint64_t>{start, end};
      }
      if (!mapped.loop) ++report.ignored["loop_mode without loop points"];
    }

    // The order is the precedence, and a blank label lets the next one through.
    for (std::string_view name : {"sw_label", "group_label", "master_label", "region_label"}) {
      const std::string* value = find(ops, name);
      if (value && !trim_unicode(*value).empty()) {
        mapped.label = std::string(trim_unicode(*value));
        break;
      }
    }

    // One value serves the whole pass, so the last region that gets this far with a readable
    // sw_default decides it.
    if (const auto n = note_of(ops, "sw_default")) pass.sw_default = note_byte(*n + k);

    mapped.lokey = note_byte(lokey);
    mapped.hikey = note_byte(hikey);
    mapped.pitch_keycenter = static_cast<double>(center);
    // A transpose step is 100 cents: tune=-10 with transpose=2 gives 190.
    mapped.tune_cents = number_of(ops, "tune").value_or(0.0) + 100.0 * number_of(ops, "transpose").value_or(0.0);
    mapped.pitch_keytrack = number_of(ops, "pitch_keytrack").value_or(100.0);
    if (const auto n = note_of(ops, "sw_last")) mapped.sw_last = note_byte(*n + k);

    if (const auto v = number_of(ops, "offset"); v && *v > 0) {
      mapped.offset = saturating_cast<std::uint64_t>(*v);
    }
    if (const auto v = number_of(ops, "end"); v && *v > 0) {
      // Past the last frame saturates: a wrapped end of 0 would be a silent sample.
      const std::uint64_t last = saturating_cast<std::uint64_t>(*v);
      // end=999 names the last frame and is stored as 1000, one past it.
      mapped.end = last == std::numeric_limits<std::uint64_t>::max() ? last : last + 1;
    }
    if (const auto v = number_of(ops, "ampeg_release")) mapped.ampeg_release = static_cast<float>(*v);

    pass.regions.push_back(std::move(mapped));
  }

  report.imported_regions = pass.regions.size();
  // The set yields each missing path once in sorted order, so the cap keeps the first 20 of these,
  // while the skip counts cover every region affected.
  for (const std::string& path : missing) {
    if (report.missing_files.size() == kMaxMissingFiles) break;
    report.missing_files.push_back(path);
  }
  return pass;
}

}  // namespace hm::sfz
