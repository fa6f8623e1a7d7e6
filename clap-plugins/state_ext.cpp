// The "clap.state" extension: save writes the Saved envelope; load checks it, applies the values
// and the state text, and rebuilds the device of an active instance. A failed load changes
// nothing.
#include <variant>

#include "clap-plugins/instance.h"
#include "clap-plugins/state.h"

namespace hm {
namespace {

using namespace hm::clap;

// [main-thread]
bool state_save(const clap_plugin* plugin, const clap_ostream* stream) {
  if (!stream || !stream->write) return false;
  const PluginInstance* p = instance_of(plugin);
  const std::string bytes =
      write_saved_json(make_saved(p->plugin_id(), p->all_param_values(), p->state_text));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const int64_t n = stream->write(stream, bytes.data() + done, bytes.size() - done);
    if (n < 1) return false;
    done += static_cast<std::size_t>(std::min<int64_t>(n, bytes.size() - done));
  }
  return true;
}

// [main-thread] the whole stream, or none on a read error or past the size cap.
std::optional<std::string> read_all(const clap_istream* stream) {
  std::string buf;
  for (;;) {
    const std::size_t at = buf.size();
    buf.resize(at + kStateChunk);
    const int64_t n = stream->read(stream, buf.data() + at, kStateChunk);
    if (n < 0 || n > static_cast<int64_t>(kStateChunk)) return std::nullopt;
    buf.resize(at + static_cast<std::size_t>(n));
    if (n == 0) return buf;
    if (buf.size() > kStateMaxBytes) return std::nullopt;
  }
}

// [main-thread]
bool state_load(const clap_plugin* plugin, const clap_istream* stream) {
  if (!stream || !stream->read) return false;
  PluginInstance* p = instance_of(plugin);
  auto bytes = read_all(stream);
  if (!bytes) return false;
  auto parsed = parse_saved_for(*bytes, p->plugin_id());
  auto* saved = std::get_if<Saved>(&parsed);
  if (!saved) return false;

  const auto& recs = p->params.records;
  for (std::size_t i = 0; i < recs.size(); ++i) {
    auto it = saved->params.find(recs[i].name);
    const double v = it == saved->params.end() ? recs[i].default_value
                                               : sanitize_param_value(p->params, i, it->second);
    p->store->set_value(i, v);
  }
  p->state_text = std::move(saved->state);
  ++p->state_counter;

  p->retry_publish = p->store->active.load() && !p->publish_engine();
  if (p->retry_publish) p->request_callback();  // so that the main-thread service retries
  if (p->host_params && p->host_params->rescan) p->host_params->rescan(p->host, CLAP_PARAM_RESCAN_VALUES);
  return true;
}

}  // namespace

extern const clap_plugin_state kStateExtension;
const clap_plugin_state kStateExtension{state_save, state_load};

}  // namespace hm
