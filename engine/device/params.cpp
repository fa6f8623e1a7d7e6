/*
 * Builds default parameter maps, looks values up in them, and reads an enum row's option labels
 * out of its help text. Label reading goes in stages: strip the lead and the tail, split at commas
 * outside parentheses, match each piece to a value by its number or its place, then trim it. The
 * stages pass views into the caller's text; only finished labels are copied into strings.
 */
#include "engine/device/params.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "engine/util/numerics.h"

namespace hm {

ParamMap default_param_map(std::span<const ParamSpec> params) {
  ParamMap m;
  for (const auto& p : params) m.emplace(std::string(p.name), p.default_value);
  return m;
}

double param_or(const ParamMap& map, std::string_view name, double fallback) {
  auto it = map.find(name);
  return it == map.end() ? fallback : it->second;
}

namespace {
// A non-negative whole number that fits 32 bits, optionally led by "+".
bool is_u32_text(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  std::uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so v is at most 0xFFFFFFFF before the next multiplication and the
    // 64-bit sum cannot wrap, however long the text is.
    if (v > 0xFFFFFFFFull) return false;
  }
  return true;
}

// The label rule after the index: cut before " (", keep what follows the last " = ", drop
// leading "= ".
std::string label_text(std::string_view rest) {
  // The parenthesis goes first, so a " = " inside it cannot be taken for the label's separator: "x
  // = fast (a = b)" gives "fast".
  if (auto paren = rest.find(" ("); paren != std::string_view::npos) rest = rest.substr(0, paren);
  for (auto eq = rest.find(" = "); eq != std::string_view::npos; eq = rest.find(" = "))
    rest = rest.substr(eq + 3);
  while (rest.substr(0, 2) == "= ") rest.remove_prefix(2);
  return std::string(rest);
}

// Where the first of `marks` stands outside parentheses, or npos.
std::size_t find_outside_parens(std::string_view text, std::initializer_list<std::string_view> marks,
                                std::size_t from = 0) {
  int depth = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '(') {
      ++depth;
    } else if (text[i] == ')') {
      // A stray closing parenthesis leaves the depth at 0, so later marks still count; an unclosed
      // opening one hides every mark after it.
      depth = std::max(0, depth - 1);
    } else if (depth == 0) {
      for (std::string_view m : marks) {
        if (text.substr(i).starts_with(m)) return i;
      }
    }
  }
  return std::string_view::npos;
}

struct IndexedPiece {
  std::int64_t index;
  std::string_view rest;  // after the index and its blank
};

// A piece whose first word is a whole number, optionally signed ("-1 the set's choice"); numbers
// past any range saturate so that they never match a value.
std::optional<IndexedPiece> indexed_piece(std::string_view piece) {
  const std::size_t blank = piece.find(' ');
  std::string_view word = piece.substr(0, blank);
  const bool negative = !word.empty() && word.front() == '-';
  if (!word.empty() && (word.front() == '+' || word.front() == '-')) word.remove_prefix(1);
  if (word.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    v = std::min<std::int64_t>(v * 10 + (c - '0'), std::int64_t{1} << 40);
  }
  return IndexedPiece{negative ? -v : v,
                      blank == std::string_view::npos ? std::string_view{} : piece.substr(blank + 1)};
}
}  // namespace

std::string enum_option_label(std::string_view piece) {
  std::string_view rest = piece;
  // Only an unsigned or "+" index is removed here: "0 stereo (linked)" gives "stereo", while "-1
  // off" keeps its number.
  if (auto blank = piece.find(' '); blank != std::string_view::npos && is_u32_text(piece.substr(0, blank)))
    rest = piece.substr(blank + 1);
  return label_text(rest);
}

std::vector<std::string_view> enum_option_pieces(std::string_view help) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const auto sep = find_outside_parens(help, {", "}, start);
    out.push_back(help.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start));
    if (sep == std::string_view::npos) break;
    start = sep + 2;
  }
  return out;
}

std::optional<std::vector<std::string>> enum_option_labels(std::string_view help, double min,
                                                           double max) {
  const double lo = round_half_away(min);
  const double span = round_half_away(max) - lo;
  // Written as a negated test so that a NaN span, which fails both comparisons, is refused too;
  // the upper bound also limits the cast and the allocation below.
  if (!(span >= 1.0 && span <= 64.0)) return std::nullopt;
  const std::size_t count = static_cast<std::size_t>(span) + 1;

  // "cycle length: 1 = 4 bars, ...": the lead goes; "0 live: no latency, ..." has none.
  if (const auto colon = find_outside_parens(help, {": "}); colon != std::string_view::npos &&
                                                             !indexed_piece(help.substr(0, colon)))
    help = help.substr(colon + 2);
  // This must follow the removal of the lead, whose own ": " would otherwise end the text before
  // the first option.
  help = help.substr(0, find_outside_parens(help, {": ", "; ", ". "}));
  const std::vector<std::string_view> pieces = enum_option_pieces(help);

  std::vector<std::string> labels(count);
  const auto first = std::find_if(pieces.begin(), pieces.end(),
                                  [](std::string_view p) { return indexed_piece(p).has_value(); });
  if (first == pieces.end()) {
    if (pieces.size() != count) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) labels[i] = label_text(pieces[i]);
  } else {
    std::vector<bool> named(count, false);
    for (auto it = first; it != pieces.end(); ++it) {
      const auto piece = indexed_piece(*it);
      if (!piece) return std::nullopt;
      // Offset from the lowest value: with a range of -1 to 2, "-1 the set's choice" lands at 0
      // and "2 x" at 3. The bounds are tested in double, before the cast, because a negative
      // offset has no size_t value.
      const double at = static_cast<double>(piece->index) - lo;
      if (at < 0.0 || at >= static_cast<double>(count)) return std::nullopt;
      const auto i = static_cast<std::size_t>(at);
      if (named[i]) return std::nullopt;
      named[i] = true;
      labels[i] = label_text(piece->rest);
    }
    // Duplicates were refused above, so this catches the values no piece named: "0 a, 2 c" over 0
    // to 2 leaves place 1 unnamed.
    if (std::find(named.begin(), named.end(), false) != named.end()) return std::nullopt;
  }
  if (std::any_of(labels.begin(), labels.end(), [](const std::string& l) { return l.empty(); }))
    return std::nullopt;
  return labels;
}

}  // namespace hm
