#pragma once
// The SFZ preprocessor: one .sfz file and every file it includes become one plain text with LF
// line ends, comments removed, "#define" values substituted for "$" variables.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hm::sfz {

// The "#define" names of one run, without their "$", each once; a redefinition replaces the
// value. Finding the longest name that starts a word costs the word's length, however many
// names there are, so that expanding a text stays linear in its size.
class SfzDefineList {
 public:
  SfzDefineList();
  SfzDefineList(std::initializer_list<std::pair<std::string, std::string>> pairs);
  // [any-thread] defines `name` as `value`, replacing an earlier value of the name
  void define(std::string_view name, std::string value);
  bool empty() const { return entries_.empty(); }
  // [any-thread] the longest defined name that starts `word` (its length) and its value; none
  // when no name does. The empty name starts every word.
  std::optional<std::pair<std::size_t, const std::string*>> longest_prefix(std::string_view word) const;

 private:
  struct Entry {
    std::string name;
    std::string value;
  };
  std::uint64_t hash_step(std::uint64_t hash, char ch) const;
  const Entry* find(std::string_view name, std::uint64_t hash) const;

  std::vector<Entry> entries_;
  std::unordered_multimap<std::uint64_t, std::size_t> by_hash_;  // polynomial hash of a name
  std::vector<bool> has_length_;                                 // by name length
  std::uint64_t base_;  // drawn for each list, so that no text collides on purpose
};

// What one run may read in all: includes that fan out would otherwise read without end below the
// nesting limit, and definitions that double themselves grow without end.
struct SfzReadBudget {
  static constexpr std::uint64_t kMaxFileReads = 10'000;
  static constexpr std::uint64_t kMaxTextBytes = 64ull << 20;
  std::filesystem::path root_path;
  std::uint64_t file_reads = 0;
  std::uint64_t read_bytes = 0;
  // Lines written and definition values made, after expansion.
  std::uint64_t made_bytes = 0;
};

// [any-thread] appends the processed lines of the file at `path` (and of its includes) to
// `output`; nothing on success, else the error text, after which output and warnings mean
// nothing. `budget` is the run's; when null, this call starts a run of its own.
std::optional<std::string> preprocess_sfz(const std::filesystem::path& path,
                                          const std::filesystem::path& root_folder,
                                          SfzDefineList& defines, std::string& output,
                                          unsigned depth, std::vector<std::string>& warnings,
                                          SfzReadBudget* budget = nullptr);

// [any-thread] the text with each "$name" replaced by the value of the longest defined name that
// starts the run of letters, digits and "_" after the "$"; values are not scanned again.
std::string expand_defines(std::string_view text, const SfzDefineList& defines);

}  // namespace hm::sfz
