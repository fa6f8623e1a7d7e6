#pragma once
// Installing kit packs: one install per pack id as a tracked job of its own, with its progress in
// a process-wide table any thread can read.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/jobs/background_jobs.h"
#include "engine/util/json_strict.h"

namespace hm {

struct PackProgress {
  std::string id;
  std::string stage = "downloading";  // "downloading", "verifying", "unpacking", "done", "failed"
  std::string name;
  std::optional<std::string> error;
  std::optional<std::filesystem::path> path;
  std::uint64_t bytes = 0;
  std::uint64_t total = 0;
  bool missing = false;

  // [any-thread] the progress document; fails with "path contains invalid UTF-8 characters"
  std::variant<Json, std::string> to_json() const;
};

// [any-thread] a copy of one id's record, or none
std::optional<PackProgress> pack_progress(std::string_view id);
// [any-thread] copies of every record, by id
std::map<std::string, PackProgress> pack_progress_table();

// [any-thread] starts the install of `id` as a "druvon-install" job of the process keeper, or
// joins the one already running for it; "" or why no thread could be started (the record then
// fails too)
std::string start_pack_install(const std::filesystem::path& kits_folder, const std::string& base_url,
                               const std::string& id);
// [any-thread] the install itself, recording its outcome (the install job's body); one told to
// `stop` ends failed with kInstallStopped or the fetch's kFetchStopped
void run_pack_install(const std::filesystem::path& kits_folder, const std::string& base_url,
                      const std::string& id, const JobStop* stop = nullptr);
// [any-thread] downloads, checks and unpacks one pack: the installed kit's folder or a text
std::variant<std::filesystem::path, std::string> install_pack(const std::filesystem::path& kits_folder,
                                                              const std::string& base_url,
                                                              const std::string& requested,
                                                              const JobStop* stop = nullptr);
inline constexpr char kInstallStopped[] = "the install was stopped";
// The file an install leaves in the kit folder it makes, holding the pack id and a newline: the
// mark by which a later install of that pack knows the folder is its own to replace.
inline constexpr char kPackMark[] = ".pack-install";

// [any-thread] whether an install asked for as `id` is under way in this process
bool pack_install_running(const std::string& id);
// [any-thread, not audio] blocks until the install asked for as `id` has ended (at once when none
// runs), or `stop` is requested; the installer's own time limits bound the wait
void wait_pack_install(const std::string& id, const JobStop* stop = nullptr);

// [any-thread] the kit library's generation, raised by each installed kit
std::uint64_t library_generation();
// [any-thread] tells the running Druvon devices a kit was installed
void notify_kit_installed();

// [any-thread] whether the kept index of the library's pack server lists `id` (its id, or its name
// ignoring case); never goes online
bool listed_in_pack_index(const std::string& id);
// [any-thread] makes sure the kit `id` is installed, starting at most one install per kits
// folder, server and pack in this process: of `id` when no kit answers to it, of the pack whose
// mark its folder carries when that pack's kit.json does not read. The id of the install under
// way now (for wait_pack_install), or none.
std::optional<std::string> load_or_fetch_kit(const std::string& id);

// [any-thread] a path from a pack as a relative path that cannot leave its folder: either
// separator; drive, UNC, root, ".." and control characters refused; "." dropped
std::optional<std::filesystem::path> safe_relative_path(std::string_view text);
// [any-thread] "gentle-rock_kit" as "Gentle Rock Kit"
std::string title_from_id(std::string_view id);
// [any-thread] "cannot write {}: {}"
std::string cannot_write_error(const std::filesystem::path& path, const std::error_code& error);
// Judges what is at a kit's target folder before a move replaces it: "" lets the move go on,
// any other text refuses it.
using KitReplaceCheck = std::function<std::string(const std::filesystem::path& target)>;
// [any-thread] `may_replace` of what is at `target`, judged under the claim of its parent folder
// (RootClaim) after a kit left aside there with nothing at its place is put back; "" when nothing is
// there, else the refusal, the claim's fault or `kit_move_error`'s text
std::string judge_kit_target(const std::filesystem::path& target, const KitReplaceCheck& may_replace);
// [any-thread] moves the folder `kit` to `target`, one move at a time into target's parent folder
// (across processes too; never without that claim): a kit left aside there with nothing at its
// place is put back first, then what is at `target` must pass `may_replace` (when given) and goes
// aside under a name of this move's own, is put back when the move fails and removed after it
// succeeds; "" or the refusal, the claim's fault or `kit_move_error`'s text
std::string move_kit_into_place(const std::filesystem::path& kit, const std::filesystem::path& target,
                                const KitReplaceCheck& may_replace = {});
// [any-thread] "cannot move the kit into place: {}"
std::string kit_move_error(const std::error_code& error);

}  // namespace hm
