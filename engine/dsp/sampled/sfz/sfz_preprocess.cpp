/*
 * Flattens a file and its includes by recursion into one output string. Each call reads a file,
 * repairs its encoding, strips comments and then handles lines from top to bottom, so a definition
 * affects only the text after it. The define list, output, warnings and budget are shared by the
 * whole recursion: what an included file defines stays defined when its includer resumes.
 * Expansion looks names up through SfzDefineList, which hashes prefixes of a word and confirms a
 * hit by comparing the name itself.
 */
#include "engine/dsp/sampled/sfz/sfz_preprocess.h"

#include <algorithm>

#include "engine/dsp/sampled/sfz/sfz_paths.h"
#include "engine/util/random.h"
#include "engine/util/unicode_text.h"
#include "engine/util/user_files.h"

namespace hm::sfz {
namespace {

namespace fs = std::filesystem;

// Depth 16 is still read; depth 17 is an error.
constexpr unsigned kMaxDepth = 16;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_name_byte(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '_';
}

std::string_view trim_leading_white_space(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const Utf8Char c = decode_utf8(text, i);
    if (!is_unicode_white_space(c.code)) break;
    i += c.length;
  }
  return text.substr(i);
}

// Hashes modulo the prime 2^61 - 1: a name's hash is built byte by byte, so the hashes of all
// prefixes of a word come from one pass over it.
constexpr std::uint64_t kHashPrime = (std::uint64_t{1} << 61) - 1;

// Since 2^61 leaves remainder 1, the bits above the low 61 can be added onto them: 2^61 itself
// folds to 0 + 1 = 1. The product of two values below 2^61 fits this scheme, and the last
// subtraction maps the prime itself to 0, so each remainder has one form.
std::uint64_t reduce(unsigned __int128 x) {
  std::uint64_t r = static_cast<std::uint64_t>(x & kHashPrime) + static_cast<std::uint64_t>(x >> 61);
  r = (r & kHashPrime) + (r >> 61);
  return r >= kHashPrime ? r - kHashPrime : r;
}

// Expansion that stops once the result passes `limit` bytes; the caller then fails the run.
std::string expand_limited(std::string_view text, const SfzDefineList& defines,
                           std::uint64_t limit) {
  if (defines.empty() || text.find('$') == std::string_view::npos) return std::string(text);
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    // Checked once per piece, so the result can pass the limit by a literal run and a value; being
    // over the limit is what tells the caller to fail.
    if (out.size() > limit) return out;
    const std::size_t dollar = text.find('$', i);
    if (dollar == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, dollar - i));
    i = dollar;
    std::size_t end = i + 1;
    while (end < text.size() && is_name_byte(text[end])) ++end;
    // With KEY=60 defined, "$KEYa" gives "60a": the scan resumes right after the matched name,
    // past the inserted value.
    if (const auto best = defines.longest_prefix(text.substr(i + 1, end - i - 1))) {
      out += *best->second;
      i += 1 + best->first;
    } else {
      // An unknown name keeps its "$", and the letters after it are copied as plain text by the
      // next round.
      out += '$';
      ++i;
    }
  }
  return out;
}

// A FIFO or device named by an include would block the read, so only regular files are read.
std::optional<std::string> read_whole_file(const fs::path& path, std::string& bytes) {
  auto read = read_regular_file(path);
  if (auto* fault = std::get_if<FileReadFault>(&read)) return "cannot read " + path.string() + ": " + fault->reason;
  bytes = std::move(std::get<std::string>(read));
  return std::nullopt;
}

// Comments go before lines are cut, and nothing (quotes included) protects text from them; the
// line ends inside a block comment stay so that line numbers do not move.
std::string remove_comments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t close = text.find("*/", i + 2);
      const std::size_t end = close == std::string_view::npos ? text.size() : close + 2;
      for (std::size_t k = i; k < end; ++k) {
        if (text[k] == '\n') out += '\n';
      }
      i = end;
    } else if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      const std::size_t lf = text.find('\n', i);
      // Stops on the line end, not after it, so the next round copies it.
      i = lf == std::string_view::npos ? text.size() : lf;
    } else {
      // The search starts one byte on, so a lone "/" is copied and the loop still advances.
      const std::size_t slash = text.find('/', i + 1);
      const std::size_t end = slash == std::string_view::npos ? text.size() : slash;
      out.append(text.substr(i, end - i));
      i = end;
    }
  }
  return out;
}

}  // namespace

// Setting one bit keeps the multiplier at 256 or more. With a multiplier of 1 the hash would be a
// plain sum, and "ab" and "ba" would collide.
SfzDefineList::SfzDefineList() : base_(reduce(random_u64()) | 0x100) {}

SfzDefineList::SfzDefineList(std::initializer_list<std::pair<std::string, std::string>> pairs) : SfzDefineList() {
  for (const auto& [name, value] : pairs) define(name, value);
}

std::uint64_t SfzDefineList::hash_step(std::uint64_t hash, char ch) const {
  // The added 1 makes a zero byte count too: from hash 0, "a" (97) gives 98 and a NUL gives 1, not
  // the empty name's 0.
  return reduce(static_cast<unsigned __int128>(hash) * base_ + static_cast<unsigned char>(ch) + 1);
}

// Equal hashes are settled by comparing names, so a collision costs time but cannot return a wrong
// entry. The pointer goes into entries_ and may dangle after the next define().
const SfzDefineList::Entry* SfzDefineList::find(std::string_view name, std::uint64_t hash) const {
  const auto [first, last] = by_hash_.equal_range(hash);
  for (auto it = first; it != last; ++it)
    if (entries_[it->second].name == name) return &entries_[it->second];
  return nullptr;
}

void SfzDefineList::define(std::string_view name, std::string value) {
  std::uint64_t hash = 0;
  for (char ch : name) hash = hash_step(hash, ch);
  if (const Entry* known = find(name, hash)) {
    entries_[static_cast<std::size_t>(known - entries_.data())].value = std::move(value);
    return;
  }
  // The index is taken before push_back, so it is the slot the new entry is about to fill.
  by_hash_.emplace(hash, entries_.size());
  entries_.push_back({std::string(name), std::move(value)});
  if (has_length_.size() <= name.size()) has_length_.resize(name.size() + 1);
  has_length_[name.size()] = true;
}

// Names "A" and "ABC" against "ABX": length 3 is tried and misses, length 2 is skipped because no
// name has it, and length 1 returns "A". The value pointer holds only until the list changes.
std::optional<std::pair<std::size_t, const std::string*>> SfzDefineList::longest_prefix(std::string_view word) const {
  // has_length_ is empty until the first define(), and size() - 1 below would wrap.
  if (entries_.empty()) return std::nullopt;
  const std::size_t top = std::min(word.size(), has_length_.size() - 1);
  std::vector<std::uint64_t> prefix(top + 1);
  for (std::size_t n = 0; n < top; ++n) prefix[n + 1] = hash_step(prefix[n], word[n]);
  // The longest first: the first name found is the answer, so each word is compared once.
  for (std::size_t n = top + 1; n-- > 0;) {
    if (!has_length_[n]) continue;
    if (const Entry* e = find(word.substr(0, n), prefix[n])) return std::pair(n, &e->value);
  }
  return std::nullopt;
}

std::string expand_defines(std::string_view text, const SfzDefineList& defines) {
  return expand_limited(text, defines, UINT64_MAX);
}

std::optional<std::string> preprocess_sfz(const fs::path& path, const fs::path& root_folder,
                                          SfzDefineList& defines, std::string& output,
                                          unsigned depth, std::vector<std::string>& warnings,
                                          SfzReadBudget* budget) {
  // The outermost call's budget lives in its own frame, and the nested calls get a pointer to it.
  SfzReadBudget own;
  if (budget == nullptr) {
    own.root_path = path;
    budget = &own;
  }
  const auto too_much = [&] { return budget->root_path.string() + " includes too much"; };
  // The subtraction cannot wrap while the budget starts within its cap, because a spend beyond the
  // cap ends the run at once.
  const auto room = [&]() -> std::uint64_t {
    return SfzReadBudget::kMaxTextBytes - budget->made_bytes;
  };
  const auto spend = [&](std::size_t bytes) {
    budget->made_bytes += bytes;
    return budget->made_bytes > SfzReadBudget::kMaxTextBytes;
  };

  // This also ends a file that includes itself, unless a budget limit is hit sooner.
  if (depth > kMaxDepth) return "#include nests too deep at " + path.string();
  if (++budget->file_reads > SfzReadBudget::kMaxFileReads) return too_much();
  std::string bytes;
  if (auto error = read_whole_file(path, bytes)) return error;
  budget->read_bytes += bytes.size();
  if (budget->read_bytes > SfzReadBudget::kMaxTextBytes) return too_much();

  std::string text = is_valid_utf8(bytes) ? std::move(bytes)
                                          : map_characters(bytes, [](long code, std::string_view ch) {
                                              return code < 0 ? kReplacement : ch;
                                            });
  // body views text, and rest below views clean, so both strings must outlive the loop.
  std::string_view body = text;
  while (body.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    body.remove_prefix(kByteOrderMark.size());
  }
  const std::string clean = remove_comments(body);

  const fs::path own_folder = path.has_parent_path() ? path.parent_path() : root_folder;
  std::string_view rest = clean;
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    // A "\r" is dropped only before a line end; on an unterminated last line it stays.
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    const std::string_view t = trim_leading_white_space(line);

    if (t.size() >= 7 && t.substr(0, 7) == "#define") {
      // "#define $KEY 60" splits into name "KEY" and value "60"; with no white space after the
      // name the value is empty. The line itself writes nothing to the output.
      const std::string_view def = trim_unicode(t.substr(7));
      std::size_t split = 0;
      while (split < def.size()) {
        const Utf8Char c = decode_utf8(def, split);
        if (is_unicode_white_space(c.code)) break;
        split += c.length;
      }
      std::string_view name = def.substr(0, split);
      const std::string_view value =
          split < def.size() ? def.substr(split + decode_utf8(def, split).length) : "";
      while (!name.empty() && name.front() == '$') name.remove_prefix(1);
      if (name.empty()) continue;
      // The value is expanded now, with the definitions made so far. After A=1, "#define $B $A0"
      // stores "10", and redefining A later leaves B alone.
      std::string expanded = expand_limited(trim_unicode(value), defines, room());
      if (spend(expanded.size())) return too_much();
      defines.define(name, std::move(expanded));
      continue;
    }

    if (t.size() >= 8 && t.substr(0, 8) == "#include") {
      const std::string expanded = expand_limited(trim_unicode(t.substr(8)), defines, room());
      if (spend(expanded.size())) return too_much();
      std::string_view include = trim_unicode(expanded);
      while (!include.empty() && include.front() == '"') include.remove_prefix(1);
      while (!include.empty() && include.back() == '"') include.remove_suffix(1);
      // The root folder goes first even for nested files; the including file's own folder is the
      // fallback.
      std::optional<fs::path> found = resolve_sfz_path(root_folder, include);
      if (!found) found = resolve_sfz_path(own_folder, include);
      if (!found) {
        // A name that is not found only warns, while a found entry that cannot be read fails the
        // whole run.
        warnings.push_back("#include \"" + std::string(include) + "\" not found");
        continue;
      }
      if (auto error =
              preprocess_sfz(*found, root_folder, defines, output, depth + 1, warnings, budget)) {
        return error;
      }
      continue;
    }

    const std::string expanded = expand_limited(line, defines, room());
    // The 1 is the line end, so blank lines use up the budget too.
    if (spend(expanded.size() + 1)) return too_much();
    output += expanded;
    output += '\n';
  }
  return std::nullopt;
}

}  // namespace hm::sfz
