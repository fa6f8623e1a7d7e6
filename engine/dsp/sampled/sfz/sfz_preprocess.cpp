#include "engine/dsp/sampled/sfz/sfz_preprocess.h"

#include "engine/dsp/sampled/sfz/sfz_paths.h"
#include "engine/util/unicode_text.h"
#include "engine/util/user_files.h"

namespace hm::sfz {
namespace {

namespace fs = std::filesystem;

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

// Expansion that stops once the result passes `limit` bytes; the caller then fails the run.
std::string expand_limited(std::string_view text, const SfzDefineList& defines,
                           std::uint64_t limit) {
  if (defines.empty() || text.find('$') == std::string_view::npos) return std::string(text);
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (out.size() > limit) return out;
    const char ch = text[i];
    if (ch != '$') {
      out += ch;
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < text.size() && is_name_byte(text[end])) ++end;
    const std::string_view word = text.substr(i + 1, end - i - 1);
    const std::pair<std::string, std::string>* best = nullptr;
    for (const auto& d : defines) {
      if (d.first.size() <= word.size() && word.compare(0, d.first.size(), d.first) == 0 &&
          (best == nullptr || d.first.size() > best->first.size())) {
        best = &d;
      }
    }
    if (best != nullptr) {
      out += best->second;
      i += 1 + best->first.size();
    } else {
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
      i = lf == std::string_view::npos ? text.size() : lf;
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace

std::string expand_defines(std::string_view text, const SfzDefineList& defines) {
  return expand_limited(text, defines, UINT64_MAX);
}

std::optional<std::string> preprocess_sfz(const fs::path& path, const fs::path& root_folder,
                                          SfzDefineList& defines, std::string& output,
                                          unsigned depth, std::vector<std::string>& warnings,
                                          SfzReadBudget* budget) {
  SfzReadBudget own;
  if (budget == nullptr) {
    own.root_path = path;
    budget = &own;
  }
  const auto too_much = [&] { return budget->root_path.string() + " includes too much"; };
  const auto room = [&]() -> std::uint64_t {
    return SfzReadBudget::kMaxTextBytes - budget->made_bytes;
  };
  const auto spend = [&](std::size_t bytes) {
    budget->made_bytes += bytes;
    return budget->made_bytes > SfzReadBudget::kMaxTextBytes;
  };

  if (depth > kMaxDepth) return "#include nests too deep at " + path.string();
  if (++budget->file_reads > SfzReadBudget::kMaxFileReads) return too_much();
  std::string bytes;
  if (auto error = read_whole_file(path, bytes)) return error;
  budget->read_bytes += bytes.size();
  if (budget->read_bytes > SfzReadBudget::kMaxTextBytes) return too_much();

  std::string text = map_characters(bytes, [](long code, std::string_view ch) {
    return code < 0 ? kReplacement : ch;
  });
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
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    const std::string_view t = trim_leading_white_space(line);

    if (t.size() >= 7 && t.substr(0, 7) == "#define") {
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
      std::string expanded = expand_limited(trim_unicode(value), defines, room());
      if (spend(expanded.size())) return too_much();
      std::erase_if(defines, [&](const auto& d) { return d.first == name; });
      defines.emplace_back(std::string(name), std::move(expanded));
      continue;
    }

    if (t.size() >= 8 && t.substr(0, 8) == "#include") {
      const std::string expanded = expand_limited(trim_unicode(t.substr(8)), defines, room());
      if (spend(expanded.size())) return too_much();
      std::string_view include = trim_unicode(expanded);
      while (!include.empty() && include.front() == '"') include.remove_prefix(1);
      while (!include.empty() && include.back() == '"') include.remove_suffix(1);
      std::optional<fs::path> found = resolve_sfz_path(root_folder, include);
      if (!found) found = resolve_sfz_path(own_folder, include);
      if (!found) {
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
    if (spend(expanded.size() + 1)) return too_much();
    output += expanded;
    output += '\n';
  }
  return std::nullopt;
}

}  // namespace hm::sfz
