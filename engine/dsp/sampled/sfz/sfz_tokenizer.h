#pragma once
// The SFZ reader: the preprocessed text cut into header and opcode tokens and grouped into
// regions with the values "<global>", "<master>" and "<group>" pass down. Values stay text.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace hm::sfz {

using SfzOpcodes = std::map<std::string, std::string, std::less<>>;

struct SfzToken {
  std::string name;  // header name, or opcode name lower-cased and aliased
  bool is_header = false;
  std::string value;  // trimmed, case kept; empty for a header
};

struct SfzRegion {
  std::string default_path;  // "\" turned into "/"
  SfzOpcodes opcodes;
  std::int32_t key_offset = 0;  // note_offset + 12 x octave_offset
};

struct SfzDocument {
  std::vector<SfzRegion> regions;
  std::vector<std::string> warnings;
  std::string folder;
  SfzOpcodes control;
  std::map<std::string, std::uint64_t, std::less<>> skipped_headers;
};

// [any-thread] the tokens of a preprocessed text, in order; words that are neither headers nor
// name=value are dropped.
std::vector<SfzToken> cut_sfz_tokens(std::string_view text);

// [any-thread] the regions, control values and skipped headers of tokens in text order.
SfzDocument group_sfz_tokens(std::vector<SfzToken> tokens);

// [any-thread] reads the .sfz file at `path` with its includes; an error text only when a file
// cannot be read or includes nest or fan out too far.
std::variant<SfzDocument, std::string> tokenize_sfz(const std::filesystem::path& path);

}  // namespace hm::sfz
