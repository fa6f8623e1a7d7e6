/*
 * Converts a sequencer pattern between its one-line text and the rows of a parameter map. Parsing
 * splits the text at white space, strips the marks from each token's end and reads the remainder
 * as a rest or a number; it leaves the map alone, and write_step_pattern stores the result. The
 * way back reads the map into steps and joins their tokens. Rows absent from the map take the
 * table's defaults.
 */
#include "engine/dsp/calmyr/step_pattern.h"

#include <charconv>
#include <cstdint>

#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

// Has to agree with calmyr_row::step: the accent of the fourth step (index 3) is row 104 + 15 + 3
// = 122.
constexpr std::size_t kFirstStepRow = 104;  // seq_s1_note; each step is five rows
enum StepField : std::size_t { kNote, kOn, kTie, kAccent, kGlide };

// Unchecked: `step` must stay below 16, where the last glide is row 183.
const ParamSpec& step_row(std::size_t step, StepField field) {
  return calmyr_info.params[kFirstStepRow + 5 * step + field];
}

double step_value(const ParamMap& params, std::size_t step, StepField field) {
  const ParamSpec& row = step_row(step, field);
  return param_or(params, row.name, row.default_value);
}

void store(ParamMap& params, std::size_t step, StepField field, double value) {
  params.insert_or_assign(std::string(step_row(step, field).name), value);
}

// Sees the body without its marks. A lone "-" counts as a rest here, while "-5" goes on to the
// number parser.
bool is_rest(std::string_view body) {
  return body == "r" || body == "R" || body == "_" || body == "-" || body == "." || body == "rest";
}

// from_chars takes a minus but no plus, hence the stripping. "+7" gives 7 and "30" is limited to
// 24, but "7x" leaves a tail unread and is refused, as is a number too large for 32 bits.
std::optional<std::int8_t> step_note(std::string_view body) {
  while (body.starts_with('+')) body.remove_prefix(1);
  if (body.empty()) return std::nullopt;
  std::int32_t n = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), n);
  if (ec != std::errc{} || end != body.data() + body.size()) return std::nullopt;
  return static_cast<std::int8_t>(clamp_to(n, -24, 24));
}

std::string not_a_step(std::string_view token) {
  return "'" + echoed_text(token) +
         "' is not a step: a semitone number (0, 12, -5) or r for a rest, with ! accent, / glide, ~ tie";
}

// The tokens of a pattern text: runs of anything but Unicode white space.
std::vector<std::string_view> tokens_of(std::string_view text) {
  // Views into `text`, valid only as long as its characters are.
  std::vector<std::string_view> tokens;
  std::size_t start = std::string_view::npos;
  // Runs one position past the last character, where the end counts as a space and closes a token
  // still open.
  for (std::size_t i = 0; i <= text.size();) {
    const bool space = i == text.size() || is_unicode_white_space(decode_utf8(text, i).code);
    if (space && start != std::string_view::npos) {
      tokens.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = i;
    }
    if (i == text.size()) break;
    i += decode_utf8(text, i).length;
  }
  return tokens;
}

}  // namespace

Checked<StepPattern> parse_step_pattern(std::string_view text) {
  StepPattern pattern;
  for (std::string_view token : tokens_of(text)) {
    // Checked before the token is read, so a seventeenth token fails whatever it holds.
    if (pattern.size() == kMaxPatternSteps) return Checked<StepPattern>::fail("a pattern has at most 16 steps");
    PatternStep step;
    std::string_view body = token;
    // Marks come off the end in any order, and repeats do no harm: "12~!" equals "12!~".
    for (; !body.empty(); body.remove_suffix(1)) {
      const char mark = body.back();
      if (mark == '!') step.accent = true;
      else if (mark == '/') step.glide = true;
      else if (mark == '~') step.tie = true;
      else break;
    }
    if (body.empty()) return Checked<StepPattern>::fail(not_a_step(token));
    if (is_rest(body)) {
      // A rest keeps its marks, and its note stays 0.
      step.on = false;
    } else if (auto note = step_note(body)) {
      step.note = *note;
    } else {
      return Checked<StepPattern>::fail(not_a_step(token));
    }
    pattern.push_back(step);
  }
  if (pattern.empty()) return Checked<StepPattern>::fail("the pattern is empty");
  return {std::move(pattern), {}};
}

void write_step_pattern(ParamMap& params, const StepPattern& pattern) {
  for (std::size_t n = 0; n < kMaxPatternSteps; ++n) {
    // Writing defaults past the end keeps steps of a longer, earlier pattern from surviving in the
    // map.
    const PatternStep step = n < pattern.size() ? pattern[n] : PatternStep{};
    store(params, n, kNote, step.note);
    store(params, n, kOn, step.on ? 1.0 : 0.0);
    store(params, n, kTie, step.tie ? 1.0 : 0.0);
    store(params, n, kAccent, step.accent ? 1.0 : 0.0);
    store(params, n, kGlide, step.glide ? 1.0 : 0.0);
  }
  // An empty pattern still stores a length of 1.
  const std::size_t length = clamp_to<std::size_t>(pattern.size(), 1, kMaxPatternSteps);
  params.insert_or_assign("seq_length", static_cast<double>(length));
}

std::size_t pattern_length(const ParamMap& params) {
  // Rounded first, then limited: 7.6 gives 8, 0 gives 1 and 40 gives 16.
  const std::int64_t n = round_to<std::int64_t>(param_or(params, "seq_length", 16.0));
  return static_cast<std::size_t>(clamp_to<std::int64_t>(n, 1, kMaxPatternSteps));
}

StepPattern read_step_pattern(const ParamMap& params) {
  StepPattern pattern(pattern_length(params));
  for (std::size_t n = 0; n < pattern.size(); ++n) {
    PatternStep& step = pattern[n];
    step.note = round_to<std::int8_t>(step_value(params, n, kNote));
    step.on = step_value(params, n, kOn) > 0.5;
    step.tie = step_value(params, n, kTie) > 0.5;
    step.accent = step_value(params, n, kAccent) > 0.5;
    step.glide = step_value(params, n, kGlide) > 0.5;
  }
  return pattern;
}

// A rest drops its note, so an off step with note 7 becomes "r" and parses back as 0.
std::string format_step_token(const PatternStep& step) {
  std::string token = step.on ? std::to_string(step.note) : "r";
  if (step.accent) token += '!';
  if (step.glide) token += '/';
  if (step.tie) token += '~';
  return token;
}

// Notes are written as stored; a 30 in the map prints as "30", which parsing would bring back as
// 24.
std::string format_step_pattern(const ParamMap& params) {
  std::string text;
  for (const PatternStep& step : read_step_pattern(params)) {
    if (!text.empty()) text += ' ';
    text += format_step_token(step);
  }
  return text;
}

}  // namespace hm
