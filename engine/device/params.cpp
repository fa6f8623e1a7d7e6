#include "engine/device/params.h"

#include <cstdint>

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
    if (v > 0xFFFFFFFFull) return false;
  }
  return true;
}
}  // namespace

std::string enum_option_label(std::string_view piece) {
  std::string_view rest = piece;
  if (auto blank = piece.find(' '); blank != std::string_view::npos && is_u32_text(piece.substr(0, blank)))
    rest = piece.substr(blank + 1);
  if (auto paren = rest.find(" ("); paren != std::string_view::npos) rest = rest.substr(0, paren);
  for (auto eq = rest.find(" = "); eq != std::string_view::npos; eq = rest.find(" = "))
    rest = rest.substr(eq + 3);
  while (rest.substr(0, 2) == "= ") rest.remove_prefix(2);
  return std::string(rest);
}

std::vector<std::string_view> enum_option_pieces(std::string_view help) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    auto sep = help.find(", ", start);
    out.push_back(help.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start));
    if (sep == std::string_view::npos) break;
    start = sep + 2;
  }
  return out;
}

}  // namespace hm
