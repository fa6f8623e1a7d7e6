// What Pellum tells a host about the state it last loaded and the instrument that state names.
#include "engine/dsp/sampled/library/library.h"
#include "engine/device/state_warning.h"
#include "engine/dsp/sampled/pellum_device.h"
#include "engine/dsp/sampled/pellum_state.h"
#include "engine/util/unicode_text.h"

namespace hm::sampled {

std::vector<std::string> PellumDevice::load_warnings() const {
  std::vector<std::string> out;
  if (state_text_)
    if (const auto read = PellumState::from_json(*state_text_); const auto* error = std::get_if<std::string>(&read))
      out.push_back(unread_state_warning("a Pellum state", *error, "playing no instrument"));
  const PellumState state = PellumState::read_or_empty(state_text_);
  if (!request_) {
    const std::optional<std::string>& named = state.id ? state.id : state.instrument;
    if (named) out.push_back("no instrument '" + echoed_text(*named) + "' in " + instruments_dir().string() + "; playing nothing");
    return out;
  }
  const std::string folder = request_->folder.string();
  // A failed job gives up the slot's key, so the job is found by the request's own.
  const InstrumentJobStatus status = instrument_job_status(instrument_load_key(*request_));
  switch (status.state) {
    case InstrumentJobStatus::State::Failed:
      out.push_back("the instrument in " + folder + " did not load: " + status.text);
      break;
    case InstrumentJobStatus::State::Loading:
      out.push_back("the instrument in " + folder + " was still loading");
      break;
    case InstrumentJobStatus::State::Ready:
      out.insert(out.end(), status.instrument->warnings.begin(), status.instrument->warnings.end());
      break;
    default:
      break;
  }
  return out;
}

}  // namespace hm::sampled
