#pragma once
// One sample file of a kit, decoded once for as long as some loaded kit holds it.
#include <functional>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "engine/assets/pcm_buffer.h"

namespace hm {

class LoadAccount;

using KitSample = std::variant<std::shared_ptr<const PcmBuffer>, std::string>;

// Where a sample file text of a kit's manifest points. kit.json's own paths stay inside the kit
// folder: a pack or a shared kit must not make the loader, or a save, open files elsewhere on
// the machine. The user's own assignments (`user_files`) may be anywhere. No text with a NUL
// names a file.
struct KitFilePath {
  std::filesystem::path path;
  std::string refused;  // why the path is not used; empty when it is
};
// [any-thread]
KitFilePath kit_file_path(const std::filesystem::path& dir, std::string_view text,
                          const std::set<std::string, std::less<>>& user_files);

// The file decoded for a device running at `rate`: a file more than 0.5 Hz above the rate is
// converted down to it, any other keeps its own rate (the voice steps through it at the ratio);
// a file longer than the longest playable length at that rate is refused. A buffer a live kit
// already holds for the same file, rounded rate, size and modification time is shared instead of
// decoded again (and reserves nothing); a decoded one reserves its memory in `account`, when
// given. Only regular files are opened; otherwise the error text.
// [any-thread] never the audio thread
KitSample load_kit_sample(const std::filesystem::path& path, double rate, LoadAccount* account = nullptr);

// What the loader decoded since the last reset: the decodes it ran and the most that ran at
// once. A process-wide tally for tests and diagnostics.
struct KitDecodeTally {
  std::uint64_t decodes = 0;
  int most_at_once = 0;
};
// [any-thread]
KitDecodeTally kit_decode_tally();
// [any-thread]
void reset_kit_decode_tally();
// [any-thread] Test seam: runs before every decode (to slow decodes down so that overlaps show, or
// to throw as a failing decoder would); none takes it away.
void set_kit_decode_hook(std::function<void(const std::filesystem::path&)> hook);

}  // namespace hm
