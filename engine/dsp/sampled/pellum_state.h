#pragma once
// The player's state text: which instrument (a folder path, or an id or name of the library) and
// which articulation it plays; and how the state finds its instrument folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace hm::sampled {

struct PellumState {
  std::optional<std::string> instrument;
  std::optional<std::string> id;
  std::optional<std::string> articulation;

  // [any-thread] compact JSON of the present keys; none when all three are absent
  std::optional<std::string> to_json() const;
  // [any-thread] the record reader of the manifest: other keys skipped, a repeated key an error,
  // null as absent, also an array of the three values
  static std::variant<PellumState, std::string> from_json(std::string_view text);
  // [any-thread] the state of a text; absent or unreadable text is the empty state
  static PellumState read_or_empty(const std::optional<std::string>& text);
  bool operator==(const PellumState&) const = default;
};

// [any-thread] SipHash-1-3 of the lower-cased text and a closing 0xFF byte; never 0
std::uint64_t name_hash(std::string_view text);

// [any-thread, not audio] the folder named by "instrument" when it holds instrument.json, else
// the library's instrument for "id", else for the last component of "instrument"
std::optional<std::filesystem::path> resolve_instrument_dir(const PellumState& state);

}  // namespace hm::sampled
