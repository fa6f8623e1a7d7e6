/*
 * Cuts preprocessed text line by line into header and opcode tokens, then feeds them to a state
 * machine in which the latest header decides where an opcode is stored. Tokens keep their order
 * but not their line, so a header stays in force until the next one, however many lines lie
 * between. tokenize_sfz chains the two stages after preprocessing and adds the warnings and the
 * folder to the result.
 */
#include "engine/dsp/sampled/sfz/sfz_tokenizer.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include "engine/dsp/sampled/sfz/sfz_preprocess.h"
#include "engine/util/unicode_text.h"

namespace hm::sfz {
namespace {

bool is_name_byte(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '_';
}

// Vertical tab and non-ASCII spaces do not count, so value_end never splits a value at them.
bool is_ascii_white_space(char ch) {
  return ch == '\t' || ch == '\n' || ch == '\f' || ch == '\r' || ch == ' ';
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

// Matches exact lower-case spellings, so the name has to be lower-cased first. Both spellings then
// share one map key, and within a layer the later one wins.
std::string alias(std::string name) {
  if (name == "loopstart") return "loop_start";
  if (name == "loopend") return "loop_end";
  if (name == "loopmode") return "loop_mode";
  if (name == "polyphony_group") return "group";
  return name;
}

std::size_t name_run(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && is_name_byte(text[end])) ++end;
  return end - from;
}

// Where the value starting at `from` ends: before the first ASCII white-space run that a
// name=value follows, or at the end of the value area.
std::size_t value_end(std::string_view line, std::size_t from, std::size_t area_end) {
  std::size_t i = from;
  while (i < area_end) {
    if (!is_ascii_white_space(line[i])) {
      ++i;
      continue;
    }
    const std::size_t run_start = i;
    while (i < area_end && is_ascii_white_space(line[i])) ++i;
    // In "sample=a b.wav key=60" the name run after the first space is "b", followed by "." and
    // not "=", so the scan goes on; the space before "key=" ends the value as "a b.wav".
    const std::size_t n = name_run(line.substr(0, area_end), i);
    if (n > 0 && i + n < area_end && line[i + n] == '=') return run_start;
  }
  return area_end;
}

void cut_line(std::string_view line, std::vector<SfzToken>& tokens) {
  std::size_t i = 0;
  // The first "<" at or after the position read: searched again only once reading passes it,
  // so a line of many values is read once, not once per value.
  std::size_t next_lt = 0;
  const auto first_lt_from = [&](std::size_t from) {
    // When no "<" is left, next_lt is npos, which is never below `from`, so the rest of the line
    // is not searched again.
    if (next_lt < from) next_lt = line.find('<', from);
    return next_lt;
  };
  for (;;) {
    while (i < line.size()) {
      const Utf8Char c = decode_utf8(line, i);
      if (!is_unicode_white_space(c.code)) break;
      i += c.length;
    }
    if (i >= line.size()) return;
    if (line[i] == '<') {
      const std::size_t close = line.find('>', i + 1);
      // A header without ">" takes the rest of its line as its name.
      const std::size_t end = close == std::string_view::npos ? line.size() : close;
      tokens.push_back({ascii_lower(trim_unicode(line.substr(i + 1, end - i - 1))), true, {}});
      i = close == std::string_view::npos ? line.size() : close + 1;
      continue;
    }
    const std::size_t n = name_run(line, i);
    if (n == 0 || i + n >= line.size() || line[i + n] != '=') {
      // A word that is not name=value; it ends at white space only, so "junk<region>" goes too.
      do {
        i += decode_utf8(line, i).length;
      } while (i < line.size() && !is_unicode_white_space(decode_utf8(line, i).code));
      continue;
    }
    const std::size_t value_start = i + n + 1;
    // A "<" ends the value even inside a file name: "sample=a<b.wav" gives the value "a" and then
    // a header.
    const std::size_t lt = first_lt_from(value_start);
    const std::size_t area_end = lt == std::string_view::npos ? line.size() : lt;
    const std::size_t end = value_end(line, value_start, area_end);
    tokens.push_back({alias(ascii_lower(line.substr(i, n))), false,
                      std::string(trim_unicode(line.substr(value_start, end - value_start)))});
    i = end;
  }
}

// An optional sign and decimal digits within 32 bits; anything else is 0.
std::int64_t read_offset(std::string_view text) {
  text = trim_unicode(text);
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  // from_chars accepts "-" but not "+", so the plus is removed by hand; "++5" and "+-5" are
  // refused here.
  if (text.empty() || text.front() == '+' || (plus && text.front() == '-')) return 0;
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be consumed: "12x" gives 0, as does a number too large for 32 bits.
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

std::int32_t saturate_32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::vector<SfzToken> cut_sfz_tokens(std::string_view text) {
  std::vector<SfzToken> tokens;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    cut_line(line, tokens);
  }
  return tokens;
}

SfzDocument group_sfz_tokens(std::vector<SfzToken> tokens) {
  enum class Kind { none, control, global, master, group, region, other };
  SfzDocument doc;
  Kind kind = Kind::none;
  SfzOpcodes global, master, group, region;
  bool region_open = false;
  std::string default_path;
  std::int64_t note_offset = 0;
  std::int64_t octave_offset = 0;
  std::int32_t key_offset = 0;

  // Merges from the outermost layer inwards, so the innermost value wins: volume=-6 under global
  // and volume=-3 under group give -3 unless the region sets its own. The path and key offset are
  // copied as they stand, so later control values leave finished regions alone.
  const auto close_region = [&] {
    if (!region_open) return;
    SfzOpcodes merged = global;
    for (const SfzOpcodes* layer : {&master, &group, &region}) {
      for (const auto& [name, value] : *layer) merged.insert_or_assign(name, value);
    }
    doc.regions.push_back({default_path, std::move(merged), key_offset});
    region_open = false;
  };

  for (SfzToken& token : tokens) {
    if (token.is_header) {
      // Has to come before the branches below: they clear layers that the open region still
      // inherits from.
      close_region();
      if (token.name == "control") {
        kind = Kind::control;
      } else if (token.name == "global") {
        // A header starts its own layer afresh and drops the narrower ones, so a new global leaves
        // no master or group values behind.
        global.clear();
        master.clear();
        group.clear();
        kind = Kind::global;
      } else if (token.name == "master") {
        master.clear();
        group.clear();
        kind = Kind::master;
      } else if (token.name == "group") {
        group.clear();
        kind = Kind::group;
      } else if (token.name == "region") {
        region.clear();
        region_open = true;
        kind = Kind::region;
      } else {
        // The opcodes under an unknown header are dropped, but the layers stay, so a region after
        // it still inherits the current group.
        ++doc.skipped_headers[token.name];
        kind = Kind::other;
      }
      continue;
    }
    switch (kind) {
      case Kind::none:
      // Opcodes before the first header count as global ones.
      case Kind::global: global.insert_or_assign(std::move(token.name), std::move(token.value)); break;
      case Kind::master: master.insert_or_assign(std::move(token.name), std::move(token.value)); break;
      case Kind::group: group.insert_or_assign(std::move(token.name), std::move(token.value)); break;
      case Kind::region: region.insert_or_assign(std::move(token.name), std::move(token.value)); break;
      case Kind::other: break;
      case Kind::control:
        if (token.name == "note_offset") note_offset = read_offset(token.value);
        if (token.name == "octave_offset") octave_offset = read_offset(token.value);
        if (token.name == "default_path") {
          default_path = token.value;
          std::replace(default_path.begin(), default_path.end(), '\\', '/');
        }
        // Hostile offsets would overflow 32 bits; wide sums saturate, ordinary ones are exact.
        key_offset = saturate_32(note_offset + 12 * octave_offset);
        doc.control.insert_or_assign(token.name, token.value);
        break;
    }
  }
  // The last region has no header after it to close it.
  close_region();
  return doc;
}

std::variant<SfzDocument, std::string> tokenize_sfz(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  SfzDefineList defines;
  std::string text;
  std::vector<std::string> warnings;
  if (auto error = preprocess_sfz(path, folder, defines, text, 0, warnings)) return *error;
  SfzDocument doc = group_sfz_tokens(cut_sfz_tokens(text));
  // Has to follow grouping, which builds a new document with no warnings in it.
  doc.warnings = std::move(warnings);
  doc.folder = folder.string();
  return doc;
}

}  // namespace hm::sfz
