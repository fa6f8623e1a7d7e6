/*
 * Turns the loosely written values a user types into forms that can be compared with option names
 * or used as numbers. A choice takes two calls: choice_word lowers and strips the text and swaps
 * aliases for the row at hand, then option_matches strips an option name in a like way and
 * compares the two. Numbers go through read_unit_number instead, which splits off a trailing unit.
 * The only shared data is the constant alias table, so no call leaves anything behind for the
 * next.
 */
#include "engine/dsp/calmyr/calmyr_words.h"

#include <array>

#include "engine/util/number_text.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

// Where an alias applies: on every row, or only on rows its name picks out.
enum class AliasRows { any, keytrack, lfo, wave, sync };

// The views point at string literals, so the table owns no text. A target is returned as it stands
// and is not looked up again, so it has to be in normalised form already.
struct Alias {
  std::array<std::string_view, 4> words;  // unused places stay empty
  AliasRows rows;
  std::string_view target;
  std::string_view elsewhere;  // empty: the word goes on unchanged on the other rows
};

// Words are in normalised form, so "4-pole" arrives as "4pole" and "up-down" as "updown".
const Alias kAliases[] = {
    {{"1", "on", "100"}, AliasRows::keytrack, "full", ""},
    {{"0"}, AliasRows::keytrack, "off", ""},
    {{"key", "kbd"}, AliasRows::keytrack, "full", "keytrack"},
    {{"sh", "random", "samplehold", "sampleandhold"}, AliasRows::lfo, "samplehold", ""},
    {{"ramp", "sawtooth"}, AliasRows::lfo, "sawup", "saw"},
    {{"rampdown"}, AliasRows::any, "sawdown", ""},
    {{"smooth"}, AliasRows::any, "smoothrandom", ""},
    {{"tri"}, AliasRows::any, "triangle", ""},
    {{"shark", "trisaw", "sharktoothwave"}, AliasRows::any, "sharktooth", ""},
    {{"wide", "pulse"}, AliasRows::any, "widepulse", ""},
    {{"narrow"}, AliasRows::any, "narrowpulse", ""},
    {{"var", "pwm", "morph"}, AliasRows::wave, "variable", ""},
    {{"free", "none"}, AliasRows::sync, "off", ""},
    {{"mw", "mod", "wheel"}, AliasRows::any, "modwheel", ""},
    {{"at", "pressure"}, AliasRows::any, "aftertouch", ""},
    {{"vel"}, AliasRows::any, "velocity", ""},
    {{"fenv", "contour", "filterenv", "filterenvelope"}, AliasRows::any, "filterenv", ""},
    {{"aenv", "ampenv", "loudness", "ampenvelope"}, AliasRows::any, "ampenv", ""},
    {{"osc2", "osc2pitch"}, AliasRows::any, "osc2pitch", ""},
    {{"cut", "filter"}, AliasRows::any, "cutoff", ""},
    {{"res", "emphasis"}, AliasRows::any, "resonance", ""},
    {{"vca", "level", "volume"}, AliasRows::any, "amp", ""},
    {{"pw", "pulsewidth"}, AliasRows::any, "pwm", ""},
    {{"shape", "waveform"}, AliasRows::any, "wave", ""},
    {{"13", "1/3", "onethird"}, AliasRows::any, "third", ""},
    {{"23", "2/3", "twothirds"}, AliasRows::any, "twothirds", ""},
    {{"24db", "4pole"}, AliasRows::any, "24", ""},
    {{"18db", "3pole"}, AliasRows::any, "18", ""},
    {{"12db", "2pole"}, AliasRows::any, "12", ""},
    {{"6db", "1pole"}, AliasRows::any, "6", ""},
    {{"exp"}, AliasRows::any, "exponential", ""},
    {{"lin"}, AliasRows::any, "linear", ""},
    {{"para", "duophonic", "paraphonic"}, AliasRows::any, "duo", ""},
    {{"updown", "pingpong"}, AliasRows::any, "updown", ""},
    {{"played", "asplayed"}, AliasRows::any, "order", ""},
    {{"lowest"}, AliasRows::any, "low", ""},
    {{"highest"}, AliasRows::any, "high", ""},
};

// A name can pass more than one test: "lfo1_wave" would count both as an LFO row and as a wave
// row.
bool alias_row(AliasRows rows, std::string_view row_name) {
  switch (rows) {
    case AliasRows::any: return true;
    case AliasRows::keytrack: return row_name == "keytrack";
    case AliasRows::lfo: return row_name.starts_with("lfo");
    case AliasRows::wave: return row_name.ends_with("_wave");
    case AliasRows::sync: return row_name.ends_with("_sync");
  }
  return false;
}

std::string without(std::string text, char c) {
  std::erase(text, c);
  return text;
}

}  // namespace

// Case is left alone, so callers lower the text first. The bytes of a multi-byte UTF-8 character
// lie outside the ranges and vanish together; spaces, dots and underscores go too, so "up_down"
// becomes "updown".
std::string keep_word_characters(std::string_view text) {
  std::string out;
  for (char c : text)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/')
      out += c;
  return out;
}

std::string choice_word(std::string_view row_name, std::string_view text) {
  std::string word = keep_word_characters(to_lower_unicode(text));
  // The sub octaves are negative numbers, so their sign stays and a bare "2" means "-2".
  if (row_name == "sub_octave") return word.starts_with('-') ? word : "-" + word;
  word = without(std::move(word), '-');
  // The first entry holding the word ends the search even when its row test fails, so a word
  // listed in two entries would only reach the earlier one.
  for (const Alias& alias : kAliases)
    for (std::string_view w : alias.words)
      if (!w.empty() && w == word) {
        // "ramp" gives "sawup" on an LFO row and "saw" elsewhere; "random" off the LFO rows has no
        // substitute and stays "random".
        if (alias_row(alias.rows, row_name)) return std::string(alias.target);
        return alias.elsewhere.empty() ? word : std::string(alias.elsewhere);
      }
  return word;
}

bool option_matches(std::string_view option, std::string_view word) {
  const std::string spelt = keep_word_characters(to_lower_unicode(option));
  // The second test serves the sub octaves, whose words keep their sign: the option "-2" is cut to
  // "2" in the first test and equals the word "-2" only in the second.
  return without(spelt, '-') == without(std::string(word), '_') || spelt == word;
}

std::optional<double> read_unit_number(std::string_view text) {
  const std::string_view t = trim_unicode(text);
  std::size_t end = 0;
  // The cut falls after the last character that is neither a letter nor white space, so an
  // exponent stays with its number: "1e3 Hz" splits into "1e3" and " Hz".
  for (std::size_t i = 0; i < t.size();) {
    const Utf8Char c = decode_utf8(t, i);
    i += c.length;
    if (!is_unicode_alphabetic(c.code) && !is_unicode_white_space(c.code)) end = i;
  }
  // Anything between the digits is still in here, so "1 2 Hz" and "1k5" are turned down by the
  // next test.
  const std::string_view number = t.substr(0, end);
  // Only the plain decimal form: the number reader would also take "nan(1)" or "inf".
  if (number.find_first_not_of("0123456789+-.eE") != std::string_view::npos) return std::nullopt;
  std::optional<double> value = parse_number(number);
  if (!value) return std::nullopt;
  const std::string_view unit = trim_unicode(t.substr(end));
  if (unit.starts_with('k') || unit.starts_with('K')) *value *= 1000.0;
  return value;
}

}  // namespace hm
