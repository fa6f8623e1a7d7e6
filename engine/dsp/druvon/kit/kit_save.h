#pragma once
// Saving the kit a Druvon plays as a kit of the user's own: the loaded kit with the user's
// samples, pad and mic settings, every sample as 48 kHz 24-bit FLAC, built in a work folder and
// moved into the library's "user" folder at the end.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/assets/audio_file.h"
#include "engine/dsp/druvon/druvon_state.h"
#include "engine/dsp/druvon/kit_manifest.h"

namespace hm {

struct SavedKit {
  std::filesystem::path folder;
  KitManifest manifest;  // the saved kit.json as it reads back
  // One "{file}: {reason}" per sample path the loader refuses; such a path is written as it was
  // and nothing is copied from it, so the saved kit refuses it too.
  std::vector<std::string> warnings;
};

// [any-thread] never the audio thread; decodes and encodes every sample on the calling thread.
// The saved kit, or the first failure's text (a sample's as "{file}: {reason}"). It replaces a
// user kit only when that was saved under this name; saves at once each build in a work folder
// of their own, which goes when the save ends, and the last to move into place wins whole.
std::variant<SavedKit, std::string> save_kit(const std::filesystem::path& kits_folder, const DruvonState& state,
                                             std::string_view name, const std::optional<std::string>& category);

// [any-thread] the channels from 48 samples before the first one louder than 0.003 in any channel
// (from the start when there is none or it is that close to it)
AudioChannels trim_leading_silence(AudioChannels channels);

// [any-thread] "samples/{note}-{pad}-v{layer}-{letter}-{mic}.flac": layer from 1, letter "a" for
// the first round robin, wrapping after "z"; pad and mic names through slugify
std::string saved_sample_name(std::uint8_t note, std::string_view pad, std::size_t layer, std::size_t rr,
                              std::string_view mic);

}  // namespace hm
