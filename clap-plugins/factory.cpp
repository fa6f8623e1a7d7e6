/*
 * Answers the host's questions about the plug-ins from one descriptor set built on first use. Each
 * index a host passes goes through row_for_index, which turns it into a table row under the
 * present selection, and that row then indexes the descriptors and VST3 records. Creation goes by
 * id instead, but refuses a device other than the selected one.
 */
#include "clap-plugins/factory.h"

#include <cstring>

#include "clap-plugins/instance.h"
#include "engine/catalog/catalog.h"
#include "engine/util/unicode_text.h"

namespace hm {

const char* DescriptorSet::intern_c_text(std::string_view text) {
  // A C string would stop at the embedded NUL and show a cut text, so the whole text is dropped
  // instead.
  if (text.find('\0') != std::string_view::npos) text = {};
  return texts.emplace_back(text).c_str();
}

namespace {

DescriptorSet build_descriptor_set() {
  DescriptorSet set;
  const char* vendor = set.intern_c_text(kVendor);
  const char* web = set.intern_c_text(MAKER_WEB_ADDRESS);
  const char* version = set.intern_c_text(kPluginVersion);
  set.features.reserve(DEVICE_ROWS.size());
  set.descriptors.reserve(DEVICE_ROWS.size());
  set.vst3_infos.reserve(DEVICE_ROWS.size());
  for (const DeviceRow& row : DEVICE_ROWS) {
    std::vector<const char*> features;
    for (std::string_view f : descriptor_features(row)) features.push_back(set.intern_c_text(f));
    // CLAP feature lists are arrays that end with a null pointer.
    features.push_back(nullptr);
    set.features.push_back(std::move(features));

    const DeviceInfo* info = device_info(row.id);
    // A row without catalog information is an internal error, and stopping here keeps the next
    // lines from reading through null.
    if (info == nullptr) shell_fatal("every plugin row names a built-in");
    clap::clap_plugin_descriptor d{};
    d.clap_version = clap::kClapVersion;
    d.id = set.intern_c_text(std::string(kPluginIdPrefix) + std::string(row.id));
    d.name = set.intern_c_text(info->name);
    d.vendor = vendor;
    d.url = web;
    d.manual_url = web;
    d.support_url = web;
    d.version = version;
    d.description = set.intern_c_text(first_sentence(info->description));
    // This points into the list held by the set, not the local vector, so it lives as long as the
    // descriptor.
    d.features = set.features.back().data();
    set.descriptors.push_back(d);

    // Pushed once per row, like the descriptor, so both vectors share the row index.
    set.vst3_infos.push_back({vendor, nullptr, set.intern_c_text(row.vst3_subcategories)});
  }
  return set;
}

}  // namespace

// [any-thread]
const DescriptorSet& descriptor_set() {
  // Initialization of a local static runs once even when several threads arrive together; the
  // others wait for it.
  static const DescriptorSet set = build_descriptor_set();
  return set;
}

// [any-thread]
std::optional<std::size_t> row_for_index(std::uint32_t index) {
  // With row 7 selected, index 0 gives 7 and index 1 gives none. With no selection, index 7 gives
  // row 7 itself.
  if (auto selected = selected_row()) {
    if (index == 0) return selected;
    return std::nullopt;
  }
  if (index < DEVICE_ROWS.size()) return index;
  return std::nullopt;
}

std::string first_sentence(std::string_view description) {
  auto stop = description.find(". ");
  // The + 1 keeps the full stop: "Warm echo. Two taps." has its stop at 9, so the first 10
  // characters remain, "Warm echo.".
  if (stop != std::string_view::npos) description = description.substr(0, stop + 1);
  return std::string(trim_unicode(description));
}

std::vector<std::string_view> descriptor_features(const DeviceRow& row) {
  std::vector<std::string_view> out{kind_main_feature(row.kind)};
  out.insert(out.end(), row.clap_features.begin(), row.clap_features.end());
  return out;
}

// [any-thread]
std::uint32_t plugin_count(const clap::clap_plugin_factory*) {
  return selected_row() ? 1u : static_cast<std::uint32_t>(DEVICE_ROWS.size());
}

// [any-thread]
const clap::clap_plugin_descriptor* descriptor_by_index(const clap::clap_plugin_factory*,
                                                        std::uint32_t index) {
  auto row = row_for_index(index);
  if (!row) return nullptr;
  return &descriptor_set().descriptors[*row];
}

// [main-thread]
const clap::clap_plugin* factory_create_plugin(const clap::clap_plugin_factory*,
                                               const clap::clap_host* host, const char* plugin_id) {
  if (host == nullptr || plugin_id == nullptr) return nullptr;
  std::string_view id(plugin_id);
  // The prefix test must pass before substr cuts it off; the remainder is the bare device id that
  // find_row compares.
  if (!is_valid_utf8(id) || !id.starts_with(kPluginIdPrefix)) return nullptr;
  auto row = find_row(id.substr(kPluginIdPrefix.size()));
  if (!row) return nullptr;
  // Before any selection every row may be created; afterwards only the selected one.
  if (auto selected = selected_row(); selected && *selected != *row) return nullptr;
  return make_plugin_instance(*row, &descriptor_set().descriptors[*row], host);
}

// [any-thread]
const clap::clap_plugin_info_as_vst3* vst3_info(const clap::clap_plugin_factory_as_vst3*,
                                                std::uint32_t index) {
  auto row = row_for_index(index);
  if (!row) return nullptr;
  return &descriptor_set().vst3_infos[*row];
}

// [any-thread]
bool auv2_info(const clap::clap_plugin_factory_as_auv2*, std::uint32_t index,
               clap::clap_plugin_info_as_auv2* info) {
  auto row = row_for_index(index);
  if (!row || info == nullptr) return false;
  const DeviceRow& r = DEVICE_ROWS[*row];
  // The type views are exactly four characters, and the copy takes no terminator, so the NUL is
  // written separately.
  std::memcpy(info->au_type, kind_au_type(r.kind).data(), 4);
  info->au_type[4] = '\0';
  // Copies four bytes whatever the view's length, so a record's code must never be shorter than
  // that.
  std::memcpy(info->au_subt, r.code.data(), 4);
  info->au_subt[4] = '\0';
  return true;
}

const clap::clap_plugin_factory plugin_factory{plugin_count, descriptor_by_index,
                                               factory_create_plugin};
const clap::clap_plugin_factory_as_vst3 vst3_factory{kVendor, MAKER_WEB_ADDRESS, nullptr,
                                                     vst3_info};
const clap::clap_plugin_factory_as_auv2 auv2_factory{"Qvrn", kVendor, auv2_info};

}  // namespace hm
