#include "engine/dsp/druvon/pack_install.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

#include "engine/dsp/druvon/kit_library.h"
#include "engine/dsp/druvon/kit_manifest.h"
#include "engine/dsp/druvon/library_sweep.h"
#include "engine/dsp/druvon/pack_fetch.h"
#include "engine/dsp/druvon/pack_index.h"
#include "engine/dsp/druvon/unzip.h"
#include "engine/util/atomic_file.h"
#include "engine/util/unicode_text.h"

namespace hm {

namespace fs = std::filesystem;

namespace {

// ---- the progress table ----------------------------------------------------------------------

struct ProgressTable {
  std::mutex lock;
  std::map<std::string, PackProgress> records;
  std::set<std::string> running;  // requested ids whose install thread has not finished
  std::condition_variable install_over;
};

ProgressTable& table() {
  static ProgressTable* t = new ProgressTable;  // lives until the process ends
  return *t;
}

// Runs `change` on the id's record under the table lock, making the record when it is new.
template <class F>
void with_record(const std::string& id, F change) {
  ProgressTable& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.records.find(id);
  if (it == t.records.end()) {
    PackProgress fresh;
    fresh.id = id;
    fresh.name = title_from_id(id);
    it = t.records.emplace(id, std::move(fresh)).first;
  }
  change(it->second);
}

void finish(const std::string& id, const std::variant<fs::path, std::string>& outcome,
            bool install_over = false) {
  with_record(id, [&](PackProgress& r) {
    if (install_over) {
      table().running.erase(id);
      table().install_over.notify_all();
    }
    if (auto* path = std::get_if<fs::path>(&outcome)) {
      r.stage = "done";
      r.path = *path;
      r.error.reset();
    } else {
      r.stage = "failed";
      r.error = std::get<std::string>(outcome);
    }
  });
}

std::atomic<std::uint64_t> g_generation{0};

// Two requests may name one pack ("Boom Room", "boom-room"): this process then downloads and
// installs it once at a time.
std::shared_ptr<std::mutex> pack_lock(const std::string& pack_id) {
  static std::mutex* guard = new std::mutex;
  static auto* locks = new std::map<std::string, std::shared_ptr<std::mutex>>;
  std::lock_guard<std::mutex> hold(*guard);
  auto& l = (*locks)[pack_id];
  if (!l) l = std::make_shared<std::mutex>();
  return l;
}

// ---- one attempt at a pack -------------------------------------------------------------------

struct Attempt {
  std::variant<fs::path, std::string> outcome;
  bool mismatch = false;  // the download disagreed with the index's size or digest
};

std::string trimmed_ascii_lower(std::string_view text) {
  const std::string_view t = trim_unicode(text);
  std::string out(t);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Where the kit lies in the archive: its root, or one top folder.
std::optional<std::string> kit_prefix(const std::vector<ZipEntry>& entries) {
  for (const ZipEntry& e : entries)
    if (e.name == "kit.json") return std::string();
  for (const ZipEntry& e : entries) {
    const std::string& n = e.name;
    if (n.size() > 8 && n.ends_with("/kit.json") && std::count(n.begin(), n.end(), '/') == 1)
      return n.substr(0, n.size() - 8);
  }
  return std::nullopt;
}

std::string unpack(const fs::path& archive, const fs::path& into, const JobStop* stop) {
  const ZipListing listing = read_zip(archive);
  if (!listing.error.empty()) return listing.error;
  const auto prefix = kit_prefix(listing.entries);
  if (!prefix) return "the pack has no kit.json";
  std::ifstream in(archive, std::ios::binary);
  if (!in) return "cannot read " + archive.string() + ": " + std::strerror(errno);
  for (const ZipEntry& e : listing.entries) {
    if (stop_requested(stop)) return kInstallStopped;
    if (!e.name.starts_with(*prefix)) continue;
    const std::string rest = e.name.substr(prefix->size());
    const std::size_t slash = rest.rfind('/');
    const std::string_view last = slash == std::string::npos ? std::string_view(rest) : std::string_view(rest).substr(slash + 1);
    if (rest.starts_with("__MACOSX") || last.starts_with("._")) continue;
    const auto relative = safe_relative_path(rest);
    if (!relative) return "unsafe path in pack: " + e.name;
    const fs::path file = into / *relative;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return ec.message();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return cannot_write_error(file, std::error_code(errno, std::generic_category()));
    std::string fault = unzip_entry(in, e, [&](const char* data, std::size_t n) {
      out.write(data, static_cast<std::streamsize>(n));
      return out ? std::string() : cannot_write_error(file, std::error_code(errno, std::generic_category()));
    });
    if (!fault.empty()) return fault;
    out.close();
    if (!out) return cannot_write_error(file, std::error_code(errno, std::generic_category()));
  }
  return "";
}

// Every sample a kit names must stay inside its folder.
std::string check_sample_paths(const KitManifest& kit) {
  for (const PadDef& pad : kit.pads)
    for (const LayerDef& layer : pad.layers)
      for (const RrDef& rr : layer.rr)
        for (const auto& [mic, file] : rr.files)
          if (!safe_relative_path(file)) return "unsafe path in pack: " + file;
  return "";
}

// What a folder's mark says of it: none, the pack's own, or anything else (another pack's id, or a
// mark that is no file of its own, such as a link to some file that happens to read the id).
enum class Mark { none, pack, other };

Mark pack_mark(const fs::path& folder, const std::string& id) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(folder / kPackMark, ec);
  if (st.type() == fs::file_type::not_found) return Mark::none;
  if (!fs::is_regular_file(st)) return Mark::other;
  return read_file_text(folder / kPackMark) == id + "\n" ? Mark::pack : Mark::other;
}

bool is_plain_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(path, ec));
}

bool same_bytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  const auto size = fs::file_size(a, ec);
  if (ec || fs::file_size(b, ec) != size || ec) return false;
  std::ifstream in_a(a, std::ios::binary), in_b(b, std::ios::binary);
  std::vector<char> chunk_a(1 << 16), chunk_b(1 << 16);
  while (in_a && in_b) {
    in_a.read(chunk_a.data(), static_cast<std::streamsize>(chunk_a.size()));
    in_b.read(chunk_b.data(), static_cast<std::streamsize>(chunk_b.size()));
    if (in_a.gcount() != in_b.gcount() || !std::equal(chunk_a.begin(), chunk_a.begin() + in_a.gcount(), chunk_b.begin()))
      return false;
  }
  return in_a.eof() && in_b.eof();
}

// An unmarked kit (installed before installs left a mark) is the pack's only when every file in
// it is one the pack brings, byte for byte: a kit of the user's that merely uses the pack's file
// names is not.
bool holds_only_pack_bytes(const fs::path& there, const fs::path& unpacked) {
  std::error_code ec;
  fs::recursive_directory_iterator it(there, ec), end;
  if (ec) return false;
  for (; it != end; it.increment(ec)) {
    if (ec) return false;
    const fs::file_status st = it->symlink_status(ec);
    if (fs::is_directory(st)) continue;
    const fs::path ours = unpacked / it->path().lexically_relative(there);
    if (!fs::is_regular_file(st) || !fs::is_regular_file(fs::symlink_status(ours, ec)) || !same_bytes(it->path(), ours))
      return false;
  }
  return !ec;
}

// Before the download: whether what is at the pack's place is refused by its kind alone (no
// folder of its own, another mark, no kit); an unmarked kit waits for the pack's bytes.
bool refused_by_kind(const fs::path& there, const std::string& id) {
  if (!is_plain_folder(there)) return true;
  switch (pack_mark(there, id)) {
    case Mark::pack: return false;
    case Mark::other: return true;
    case Mark::none: break;
  }
  std::error_code ec;
  return !fs::is_regular_file(fs::symlink_status(there / "kit.json", ec));
}

// Whether the folder at a pack's place is that pack's, so an install may replace it.
bool installed_by_pack(const fs::path& there, const fs::path& unpacked, const std::string& id) {
  if (refused_by_kind(there, id)) return false;
  return pack_mark(there, id) == Mark::pack || holds_only_pack_bytes(there, unpacked);
}

std::string own_kit_refusal(const fs::path& there) {
  return "a kit of your own is at " + there.string() + "; move it to install the pack";
}

Attempt attempt_pack(const fs::path& kits_folder, const std::string& base_url, const std::string& requested,
                     const PackInfo& pack, const JobStop* stop) {
  const std::string url = base_url + pack.id + ".zip";
  // Without a published digest nothing vouches for the bytes but the connection.
  if (trim_unicode(pack.sha256).empty() && !url.starts_with("https://") && !url.starts_with("file://"))
    return {std::string("the pack has no checksum, so it installs only over https"), false};

  const std::lock_guard<std::mutex> one_at_a_time(*pack_lock(pack.id));
  const fs::path target = kits_folder / pack.id;
  if (std::string f = judge_kit_target(target, [&](const fs::path& there) {
        return refused_by_kind(there, pack.id) ? own_kit_refusal(there) : std::string();
      });
      !f.empty())
    return {std::move(f), false};
  // A folder of this install's own: another install of the pack, here or in another process,
  // never removes or moves it.
  const fs::path work = kits_folder / work_folder_name(kInstallingFolder, pack.id);
  auto fail = [&](std::string text, bool mismatch = false) {
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return Attempt{std::move(text), mismatch};
  };
  std::error_code ec;
  fs::create_directories(work, ec);
  if (ec) return fail(ec.message());
  const WorkFolderClaim claim(work);  // a library scan meanwhile leaves the install alone

  const fs::path archive = work / "pack.zip";
  std::ofstream out(archive, std::ios::binary | std::ios::trunc);
  if (!out) return fail(cannot_write_error(archive, std::error_code(errno, std::generic_category())));
  Sha256 digest;
  std::uint64_t received = 0;
  bool too_long = false;
  std::string fault = fetch_url(
      url,
      [&](const char* data, std::size_t n) -> std::string {
        received += n;
        if (pack.bytes != 0 && received > pack.bytes) {
          too_long = true;
          return "download size " + std::to_string(received) + " does not match the index (" +
                 std::to_string(pack.bytes) + ")";
        }
        digest.update(data, n);
        out.write(data, static_cast<std::streamsize>(n));
        return out ? std::string() : cannot_write_error(archive, std::error_code(errno, std::generic_category()));
      },
      [&](std::uint64_t bytes, std::uint64_t total) {
        for (const std::string* id : {&pack.id, &requested})
          with_record(*id, [&](PackProgress& r) {
            r.bytes = bytes;
            if (total != 0) r.total = total;
          });
      },
      download_cap(), stop);
  out.close();
  if (!fault.empty()) return fail(fault, too_long);
  if (!out) return fail(cannot_write_error(archive, std::error_code(errno, std::generic_category())));

  with_record(pack.id, [](PackProgress& r) { r.stage = "verifying"; });
  if (pack.bytes != 0 && received != pack.bytes)
    return fail("download size " + std::to_string(received) + " does not match the index (" +
                    std::to_string(pack.bytes) + ")",
                true);
  if (!trim_unicode(pack.sha256).empty()) {
    const std::string got = digest.hex();
    if (trimmed_ascii_lower(pack.sha256) != got)
      return fail("checksum mismatch: the download is damaged or not the published pack (got " + got + ")", true);
  }

  with_record(pack.id, [](PackProgress& r) { r.stage = "unpacking"; });
  const fs::path kit = work / "kit";
  fs::create_directories(kit, ec);
  if (ec) return fail(ec.message());
  if (std::string f = unpack(archive, kit, stop); !f.empty()) return fail(f);
  ManifestRead manifest = read_kit_manifest(kit);
  if (!manifest.manifest) return fail(manifest.error);
  if (std::string f = check_sample_paths(*manifest.manifest); !f.empty()) return fail(f);
  const fs::path mark = kit / kPackMark;
  if (auto e = write_file_atomically(mark, pack.id + "\n")) return fail("cannot write " + e->path.string() + ": " + e->reason);

  const auto only_this_packs = [&](const fs::path& there) {
    return installed_by_pack(there, kit, pack.id) ? std::string() : own_kit_refusal(there);
  };
  if (std::string f = move_kit_into_place(kit, target, only_this_packs); !f.empty()) return fail(f);
  fs::remove_all(work, ec);
  return {target, false};
}

const PackInfo* match_pack(const std::vector<PackInfo>& packs, const std::string& requested, bool by_name) {
  for (const PackInfo& p : packs)
    if (p.id == requested || (by_name && equals_ignoring_ascii_case(p.name, requested))) return &p;
  return nullptr;
}

bool is_folder_name(const std::string& id) {
  const auto path = safe_relative_path(id);
  if (!path || std::distance(path->begin(), path->end()) != 1) return false;
  // "user" holds the saved kits; a dot folder would never list.
  return !equals_ignoring_ascii_case(id, "user") && id[0] != '.';
}

}  // namespace

std::variant<Json, std::string> PackProgress::to_json() const {
  const std::string path_text = path ? path->string() : std::string();
  if (path && !is_valid_utf8(path_text)) return std::string("path contains invalid UTF-8 characters");
  return Json{{"id", id},
              {"stage", stage},
              {"bytes", bytes},
              {"total", total},
              {"error", error ? Json(*error) : Json(nullptr)},
              {"path", path ? Json(path_text) : Json(nullptr)},
              {"name", name},
              {"missing", missing}};
}

std::optional<PackProgress> pack_progress(std::string_view id) {
  ProgressTable& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.records.find(std::string(id));
  if (it == t.records.end()) return std::nullopt;
  return it->second;
}

std::map<std::string, PackProgress> pack_progress_table() {
  ProgressTable& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  return t.records;
}

std::variant<fs::path, std::string> install_pack(const fs::path& kits_folder, const std::string& base_url,
                                                 const std::string& requested, const JobStop* stop) {
  PackIndexRead index = load_pack_index(kits_folder, base_url, false);
  bool from_offline = match_pack(index.packs, requested, false) != nullptr;
  if (!from_offline) {
    index = load_pack_index(kits_folder, base_url, true, stop);
    if (!index.error.empty()) return index.error;
  }
  const PackInfo* found = match_pack(index.packs, requested, !from_offline);
  if (!found) {
    with_record(requested, [](PackProgress& r) { r.missing = true; });
    std::string ids;
    for (const PackInfo& p : index.packs) ids += (ids.empty() ? "" : ", ") + p.id;
    return "no pack '" + echoed_text(requested) + "' in the index. Packs: " + ids;
  }
  PackInfo pack = *found;
  with_record(requested, [&](PackProgress& r) {
    r.name = pack.name;
    r.total = pack.bytes;
    r.missing = false;
  });
  if (!is_folder_name(pack.id)) return "pack id '" + pack.id + "' is not a folder name";

  auto reset_own = [&](const PackInfo& p) {
    with_record(p.id, [&](PackProgress& r) {
      r.stage = "downloading";
      r.name = p.name;
      r.error.reset();
      r.path.reset();
      r.bytes = 0;
      r.total = p.bytes;
      r.missing = false;
    });
  };
  reset_own(pack);
  Attempt a = attempt_pack(kits_folder, base_url, requested, pack, stop);
  // A kept index may be older than the pack the server now offers: ask the server once more.
  if (a.mismatch && from_offline) {
    PackIndexRead online = load_pack_index(kits_folder, base_url, true, stop);
    if (const PackInfo* fresh = online.error.empty() ? match_pack(online.packs, requested, true) : nullptr;
        fresh && is_folder_name(fresh->id)) {
      pack = *fresh;
      reset_own(pack);
      a = attempt_pack(kits_folder, base_url, requested, pack, stop);
    }
  }
  if (pack.id != requested) finish(pack.id, a.outcome);
  return a.outcome;
}

void run_pack_install(const fs::path& kits_folder, const std::string& base_url, const std::string& id,
                      const JobStop* stop) {
  const auto outcome = install_pack(kits_folder, base_url, id, stop);
  // The generation moves before the record says "done", so whoever sees the kit done finds it.
  if (const auto* path = std::get_if<fs::path>(&outcome)) {
    notify_kit_installed();
    if (path->filename().string() != id) notify_kit_installed();
  }
  // One step: a start that sees the install over finds its outcome recorded.
  finish(id, outcome, /*install_over=*/true);
}

std::string start_pack_install(const fs::path& kits_folder, const std::string& base_url, const std::string& id) {
  {
    ProgressTable& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    if (t.running.count(id)) return "";  // joins the install under way
    t.running.insert(id);
  }
  with_record(id, [](PackProgress& r) {
    r.stage = "downloading";
    r.error.reset();
    r.bytes = 0;
    r.missing = false;
  });
  // The process keeper's: an install outlives the device that asked for it, and the library's
  // deinit stops it between chunks.
  const auto fault = start_job("druvon-install", [kits_folder, base_url, id](const JobStop& stop) {
    run_pack_install(kits_folder, base_url, id, &stop);
  });
  if (fault) {
    const std::string text = "cannot start the install: " + *fault;
    finish(id, text, /*install_over=*/true);
    return text;
  }
  return "";
}

bool pack_install_running(const std::string& id) {
  ProgressTable& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  return t.running.count(id) != 0;
}

void wait_pack_install(const std::string& id, const JobStop* stop) {
  ProgressTable& t = table();
  std::unique_lock<std::mutex> hold(t.lock);
  // Woken each second to see a stop: the install itself ends within its own limits.
  while (t.running.count(id) && !stop_requested(stop))
    t.install_over.wait_for(hold, std::chrono::seconds(1));
}

std::uint64_t library_generation() { return g_generation.load(std::memory_order_acquire); }

void notify_kit_installed() { g_generation.fetch_add(1, std::memory_order_acq_rel); }

bool listed_in_pack_index(const std::string& id) {
  const PackIndexRead index = load_pack_index(kits_dir(), packs_url(), false);
  return match_pack(index.packs, id, true) != nullptr;
}

std::optional<std::string> load_or_fetch_kit(const std::string& id) {
  const fs::path kits = kits_dir();
  const std::string base = packs_url();
  std::string pack = id;
  if (const auto kit = find_kit(kits, id)) {
    // A pack's own kit whose kit.json no longer reads is fetched again as if missing; any other
    // kit that does not read is the user's to mend.
    const std::string folder = kit->path.filename().string();
    if (kit->error.empty() || kit->user || kit->path != kits / folder || pack_mark(kit->path, folder) != Mark::pack)
      return std::nullopt;
    pack = folder;
  }
  static std::mutex* guard = new std::mutex;
  static auto* fetched = new std::set<std::tuple<std::string, std::string, std::string>>;
  bool first;
  {
    std::lock_guard<std::mutex> hold(*guard);
    first = fetched->emplace(kits.string(), base, pack).second;
  }
  if (first ? start_pack_install(kits, base, pack).empty() : pack_install_running(pack)) return pack;
  return std::nullopt;
}

std::optional<fs::path> safe_relative_path(std::string_view text) {
  // Windows rules too: a pack made there may use either separator, a drive or a UNC prefix.
  if (text.empty() || text[0] == '/' || text[0] == '\\') return std::nullopt;
  if (text.size() >= 2 && text[1] == ':' &&
      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')))
    return std::nullopt;
  fs::path out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    for (char c : part)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    out /= std::string(part);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::string title_from_id(std::string_view id) {
  std::string out;
  std::size_t start = 0;
  while (start <= id.size()) {
    std::size_t end = id.find_first_of("-_", start);
    if (end == std::string_view::npos) end = id.size();
    const std::string_view word = id.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    if (!out.empty()) out += ' ';
    out += upper_first_character(word);
  }
  return out;
}

std::string cannot_write_error(const fs::path& path, const std::error_code& error) {
  return "cannot write " + path.string() + ": " + error.message();
}

namespace {

// A save or install stopped between its two moves leaves the only copy of a kit aside with
// nothing at its place: it goes back there before anything else moves in. Under the root's claim.
std::string put_back_leftover_aside(const fs::path& target) {
  std::error_code ec;
  if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) return "";
  const std::string id = target.filename().string();
  fs::directory_iterator it(target.parent_path(), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (aside_kit_id(it->path().filename().string()) != id || !is_plain_folder(it->path())) continue;
    fs::rename(it->path(), target, ec);
    return ec ? kit_move_error(ec) : std::string();
  }
  return "";
}

}  // namespace

std::string judge_kit_target(const fs::path& target, const KitReplaceCheck& may_replace) {
  std::error_code ec;
  if (!fs::exists(target.parent_path(), ec)) return "";  // no root yet: nothing there to judge
  // Between moves: a kit half moved aside would look like no kit.
  const RootClaim no_move_meanwhile(target.parent_path());
  if (!no_move_meanwhile.held()) return no_move_meanwhile.fault();
  if (std::string fault = put_back_leftover_aside(target); !fault.empty()) return fault;
  return may_replace && fs::exists(fs::symlink_status(target, ec)) ? may_replace(target) : std::string();
}

std::string move_kit_into_place(const fs::path& kit, const fs::path& target, const KitReplaceCheck& may_replace) {
  // Saves and installs into one root, in this process or another, move one at a time, so what
  // `may_replace` judged is what goes aside; never unclaimed.
  const RootClaim one_move_at_a_time(target.parent_path());
  if (!one_move_at_a_time.held()) return one_move_at_a_time.fault();
  if (std::string fault = put_back_leftover_aside(target); !fault.empty()) return fault;
  std::error_code ec;
  const bool had_old = fs::exists(fs::symlink_status(target, ec));
  if (had_old && may_replace)
    if (std::string refusal = may_replace(target); !refusal.empty()) return refusal;
  // This move's own: a leftover of another move of the id is never taken for it.
  const fs::path aside = target.parent_path() / work_folder_name(kReplacedFolder, target.filename().string());
  if (had_old) {
    fs::rename(target, aside, ec);
    if (ec) return kit_move_error(ec);
  }
  fs::rename(kit, target, ec);
  if (ec) {
    std::error_code back;
    if (had_old) fs::rename(aside, target, back);
    return kit_move_error(ec);
  }
  fs::remove_all(aside, ec);
  return "";
}

std::string kit_move_error(const std::error_code& error) {
  return "cannot move the kit into place: " + error.message();
}

}  // namespace hm
