#include "engine/dsp/druvon/kit/kit_save.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "engine/assets/audio_limits.h"
#include "engine/dsp/druvon/kit/kit_sample.h"
#include "engine/dsp/druvon/kit_library.h"
#include "engine/dsp/druvon/kit_manifest.h"
#include "engine/dsp/druvon/library_sweep.h"
#include "engine/dsp/druvon/pack_install.h"
#include "engine/dsp/druvon/pad_names.h"
#include "engine/util/atomic_file.h"
#include "engine/util/unicode_text.h"

namespace hm {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kSavedRate = 48000;
constexpr float kSilence = 0.003f;
constexpr std::size_t kLeadIn = 48;

bool is_flac_name(const fs::path& file) { return equals_ignoring_ascii_case(file.extension().string(), ".flac"); }

// A name not yet used in this save: the pattern's, else with "-2", "-3", ... before ".flac"
// (round robins past the 26th share letters, and mic names can slug alike).
std::string unused_name(const std::string& wanted, const std::set<std::string>& used) {
  if (!used.count(wanted)) return wanted;
  const std::string stem = wanted.substr(0, wanted.size() - 5);
  for (std::size_t n = 2;; ++n) {
    std::string candidate = stem + "-" + std::to_string(n) + ".flac";
    if (!used.count(candidate)) return candidate;
  }
}

// The source pad's settings with the state's values over them. A state value replaces every
// source entry that names the same parameter, alias or not, so the saved kit plays what was
// heard whichever spelling the source used.
ParamValues saved_pad_settings(const ParamValues& source, const ParamValues* state) {
  ParamValues out = source;
  if (!state) return out;
  for (const auto& [name, value] : *state) {
    const auto row = pad_param_index(name);
    for (auto it = out.begin(); it != out.end();)
      it = row && pad_param_index(it->first) == row ? out.erase(it) : std::next(it);
    out[name] = value;
  }
  return out;
}

// The folder a path names as the system knows it, so that two spellings of one folder, links
// included, are found the same; none when it cannot be looked at.
std::optional<std::pair<dev_t, ino_t>> folder_identity(const fs::path& folder) {
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return std::pair{st.st_dev, st.st_ino};
}

// A save replaces the kit being edited under any name, and another kit only when it was saved
// under this name (in any letter case): another name that gives the same folder, or a folder
// holding no kit, stays as it is.
std::string replace_refusal(const fs::path& there, const std::string& name,
                            const std::optional<std::pair<dev_t, ino_t>>& edited) {
  if (edited && folder_identity(there) == edited) return "";
  const ManifestRead read = read_kit_manifest(there);
  if (read.manifest && to_lower_unicode(trim_unicode(read.manifest->name)) == to_lower_unicode(name)) return "";
  const std::string what = read.manifest ? "the kit '" + echoed_text(read.manifest->name) + "'" : "the folder " + there.string();
  return "'" + echoed_text(name) + "' would replace " + what + " (same folder name); choose another name";
}

// Removes the save's work folder when the save ends, whatever the outcome: a kit moved into place
// has left it already.
struct WorkFolderCleanup {
  const fs::path& folder;
  ~WorkFolderCleanup() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

}  // namespace

AudioChannels trim_leading_silence(AudioChannels channels) {
  std::optional<std::size_t> first;
  for (const auto& ch : channels) {
    const auto loud = std::find_if(ch.begin(), ch.end(), [](float x) { return std::fabs(x) > kSilence; });
    if (loud == ch.end()) continue;
    const auto at = static_cast<std::size_t>(loud - ch.begin());
    first = first ? std::min(*first, at) : at;
  }
  const std::size_t start = first && *first > kLeadIn ? *first - kLeadIn : 0;
  if (start == 0) return channels;
  for (auto& ch : channels) ch.erase(ch.begin(), ch.begin() + static_cast<std::ptrdiff_t>(std::min(start, ch.size())));
  return channels;
}

std::string saved_sample_name(std::uint8_t note, std::string_view pad, std::size_t layer, std::size_t rr,
                              std::string_view mic) {
  const char letter = static_cast<char>('a' + rr % 26);
  return "samples/" + std::to_string(note) + "-" + slugify(pad) + "-v" + std::to_string(layer) + "-" +
         std::string(1, letter) + "-" + slugify(mic) + ".flac";
}

std::variant<SavedKit, std::string> save_kit(const fs::path& kits_folder, const DruvonState& state,
                                             std::string_view name, const std::optional<std::string>& category) {
  const std::optional<fs::path> source_dir = resolve_kit_dir(state);
  if (!source_dir) return std::string("this Druvon has no kit to save");
  ManifestRead read = read_kit_manifest(*source_dir);
  if (!read.manifest) return std::move(read.error);
  const KitManifest& source = *read.manifest;
  KitManifest kit = apply_sample_assigns(source, state.samples);
  const std::string id = slugify(name);
  if (id.empty()) return std::string("give the kit a name");

  const fs::path user = kits_folder / "user";
  const fs::path target = user / id;
  const std::string kit_name(trim_unicode(name));
  // Known by the folder itself, not its path: a kit another save has put under that path
  // meanwhile is not the one being edited.
  const auto edited = folder_identity(*source_dir);
  const KitReplaceCheck may_replace = [&](const fs::path& there) { return replace_refusal(there, kit_name, edited); };
  if (std::string refusal = judge_kit_target(target, may_replace); !refusal.empty()) return refusal;
  // A folder of this save's own: other saves of the name, here or in another process, never
  // remove or move it, nor leave a file of theirs in it.
  const fs::path work = user / work_folder_name(kSavingFolder, id);
  std::error_code ec;
  fs::create_directories(work / "samples", ec);
  const WorkFolderClaim claim(work);  // a library scan meanwhile leaves the save alone
  const WorkFolderCleanup cleanup{work};
  if (ec) return "cannot create " + echoed_text(work.string()) + ": " + ec.message();

  std::map<fs::path, std::string> saved;  // source file to its saved name, for this save only
  std::set<std::string> used;
  std::set<std::string, std::less<>> user_files;
  for (const Assign& a : state.samples) user_files.insert(a.file);
  SavedKit result;
  for (PadDef& pad : kit.pads) {
    for (std::size_t l = 0; l < pad.layers.size(); ++l) {
      for (std::size_t r = 0; r < pad.layers[l].rr.size(); ++r) {
        for (auto& [mic, file] : pad.layers[l].rr[r].files) {  // in mic-name order
          const KitFilePath where = kit_file_path(*source_dir, file, user_files);
          if (!where.refused.empty()) {
            result.warnings.push_back(file + ": " + where.refused);
            continue;
          }
          const fs::path& from = where.path;
          if (auto known = saved.find(from); known != saved.end()) {
            file = known->second;
            continue;
          }
          const std::string saved_name = unused_name(saved_sample_name(pad.note, pad.name, l + 1, r, mic), used);
          // A failure names the sample once, as the kit names it.
          const auto failed = [&entry = file](const std::string& reason) { return sample_fault(entry, reason); };
          // Judged at the rate it is saved at: an hour-long limit holds on what the kit plays, so a
          // long sample at a low rate is refused rather than saved in part.
          DecodeOptions options;
          options.play_rate = kSavedRate;
          auto decoded = decode_audio_file(from, options);
          if (auto* e = std::get_if<std::string>(&decoded)) return failed(*e);
          DecodedAudio& audio = std::get<DecodedAudio>(decoded);
          const fs::path to = work / saved_name;
          if (is_flac_name(from) && std::fabs(audio.sample_rate - kSavedRate) <= 0.5) {
            fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
            if (ec) return failed("cannot copy " + echoed_text(from.string()) + ": " + ec.message());
          } else {
            AudioChannels channels = resample_channels(std::move(audio.channels), audio.sample_rate, kSavedRate);
            if (auto e = write_flac(to, trim_leading_silence(std::move(channels)), kSavedRate)) return failed(*e);
          }
          used.insert(saved_name);
          saved.emplace(from, saved_name);
          file = saved_name;
        }
      }
    }
    const auto entry = state.pads.find(pad.note);
    pad.settings = saved_pad_settings(pad.settings, entry == state.pads.end() ? nullptr : &entry->second);
  }

  kit.format = 1;
  kit.id = id;
  kit.name = std::string(trim_unicode(name));
  if (category) kit.category = *category;
  kit.about = source.about.empty() ? "Made from " + source.name : "Made from " + source.name + ". " + source.about;
  // The kit's own mic mix with the user's mic settings over it.
  for (const auto& [mic, values] : state.mics)
    for (const auto& [param, value] : values) kit.mix[mic][param] = value;

  for (const char* licence : {"LICENSE.txt", "LICENSE", "LICENCE.txt"}) {
    std::error_code lec;
    if (fs::is_regular_file(fs::symlink_status(*source_dir / licence, lec)))
      fs::copy_file(*source_dir / licence, work / licence, fs::copy_options::overwrite_existing, lec);
  }
  if (auto e = write_file_atomically(work / "kit.json", write_kit_manifest(kit))) return "kit.json: " + e->reason;

  // Judged again as it moves: a save of another name may have taken the folder meanwhile.
  if (std::string fault = move_kit_into_place(work, target, may_replace); !fault.empty())
    return fault;
  result.folder = target;
  // The kit as it reads back, kept here: the folder may already hold a later save of the name.
  kit.normalize();
  result.manifest = std::move(kit);
  return result;
}

}  // namespace hm
