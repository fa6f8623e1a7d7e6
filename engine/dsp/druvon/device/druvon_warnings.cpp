// What Druvon tells a host about the state it last loaded and the kit that state names.
#include "engine/dsp/druvon/device/druvon_device.h"
#include "engine/device/state_warning.h"
#include "engine/dsp/druvon/kit_library.h"
#include "engine/dsp/druvon/kit_manifest.h"
#include "engine/util/unicode_text.h"

namespace hm {

std::vector<std::string> DruvonDevice::load_warnings() const {
  std::vector<std::string> out;
  if (state_text_ && !DruvonState::from_json(*state_text_))
    out.push_back(unread_state_warning("a Druvon state", std::nullopt, "playing the default state, which names no kit"));
  const DruvonState state = DruvonState::parse_or_default(state_text_);
  if (!request_) {
    const std::optional<std::string>& named = state.kit_id ? state.kit_id : state.kit;
    if (!named) return out;
    if (const auto dir = resolve_kit_dir(state)) {
      const SharedManifestRead read = read_kit_manifest_cached(*dir);
      if (!read.manifest) out.push_back(read.error);
    } else if (load_status_ == kKitNotInstalled) {
      out.push_back("the kit '" + echoed_text(*named) + "' is not installed; playing nothing");
    } else {
      out.push_back("no kit '" + echoed_text(*named) + "' in " + kits_dir().string() + "; playing nothing");
    }
    return out;
  }
  const std::string folder = request_->dir.string();
  const KitJobStatus status = kit_job_status(slot_->key.load());
  switch (status.state) {
    case KitJobStatus::State::Failed:
      out.push_back("the kit in " + folder + " did not load: " + status.error);
      break;
    case KitJobStatus::State::Loading:
      out.push_back("the kit in " + folder + " was still loading");
      break;
    default: {
      // Ready, or a finished job the table has let go of while the slot holds its kit.
      const std::shared_ptr<const PlayableKit> kit = status.kit ? status.kit : slot_->kit();
      if (kit) out.insert(out.end(), kit->warnings.begin(), kit->warnings.end());
      break;
    }
  }
  return out;
}

}  // namespace hm
