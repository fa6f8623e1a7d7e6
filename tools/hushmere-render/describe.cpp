/*
 * Prints a plain-text listing of a CLAP library: its version, then for each plug-in the
 * descriptor, the VST3 and AUv2 wrapper records and the parameters. Control runs from
 * describe_plugin through describe_one to describe_params, which alone creates an instance. Only a
 * library that does not open or has no plug-in factory ends the run with 1; smaller gaps are
 * written into the listing, which then goes on. The factories and descriptors are borrowed from
 * the open PluginLibrary, so it has to outlive their use.
 */
#include "tools/hushmere-render/describe.h"

#include <string_view>
#include <vector>

#include "clap-plugins/abi/clap_abi.h"
#include "engine/util/number_text.h"
#include "tools/hushmere-render/plugin_library.h"

namespace hm {
namespace {

using namespace std::string_view_literals;

// A host that offers nothing: describing needs no extension, and a plug-in must cope.
const clap::clap_host kQuietHost{
    clap::kClapVersion,
    nullptr,
    "hushmere-render",
    "Quorvane",
    "",
    "1.0.0",
    [](const clap::clap_host*, const char*) -> const void* { return nullptr; },
    [](const clap::clap_host*) {},
    [](const clap::clap_host*) {},
    [](const clap::clap_host*) {},
};

// Descriptor strings may be null, and building a std::string from null is undefined.
std::string text_or_none(const char* s) { return s ? std::string(s) : "(none)"; }

std::string version_text(const clap::clap_version& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.revision);
}

// Names come out in table order, joined by commas, such as "stepped,automatable"; no flags at all
// gives "-".
std::string flag_names(uint32_t flags) {
  constexpr std::pair<uint32_t, std::string_view> kNames[] = {
      {clap::CLAP_PARAM_IS_STEPPED, "stepped"},
      {clap::CLAP_PARAM_IS_PERIODIC, "periodic"},
      {clap::CLAP_PARAM_IS_HIDDEN, "hidden"},
      {clap::CLAP_PARAM_IS_READONLY, "readonly"},
      {clap::CLAP_PARAM_IS_BYPASS, "bypass"},
      {clap::CLAP_PARAM_IS_AUTOMATABLE, "automatable"},
      {clap::CLAP_PARAM_IS_MODULATABLE, "modulatable"},
      {clap::CLAP_PARAM_REQUIRES_PROCESS, "requires-process"},
      {clap::CLAP_PARAM_IS_ENUM, "enum"},
  };
  std::string out;
  uint32_t known = 0;
  for (const auto& [bit, name] : kNames) {
    known |= bit;
    if (flags & bit) out += (out.empty() ? "" : ",") + std::string(name);
  }
  // Bits without a name are shown as one decimal sum, so none is silently lost: 1 << 20 and 1 <<
  // 21, if unnamed, would read "other bits 3145728".
  if (flags & ~known) out += (out.empty() ? "" : ",") + ("other bits " + std::to_string(flags & ~known));
  return out.empty() ? "-" : out;
}

// The instance is initialised but never activated, as the parameter list needs no audio
// processing. Every path after a successful create_plugin ends in destroy.
void describe_params(const clap::clap_plugin_factory* factory, const char* plugin_id,
                     std::ostream& out) {
  const clap::clap_plugin* plugin = factory->create_plugin(factory, &kQuietHost, plugin_id);
  if (plugin == nullptr) {
    out << "  parameters: no instance could be created\n";
    return;
  }
  if (!plugin->init(plugin)) {
    out << "  parameters: the instance refused init\n";
    plugin->destroy(plugin);
    return;
  }
  // CLAP forbids get_extension before init, so this has to follow it.
  auto* params = static_cast<const clap::clap_plugin_params*>(
      plugin->get_extension(plugin, clap::CLAP_EXT_PARAMS));
  if (params == nullptr) {
    out << "  parameters: not offered (no clap.params)\n";
  } else {
    uint32_t count = params->count(plugin);
    out << "  parameters: " << count << "\n";
    for (uint32_t i = 0; i < count; ++i) {
      // A fresh zeroed record each time round keeps one parameter's text from showing up under the
      // next.
      clap::clap_param_info info{};
      if (!params->get_info(plugin, i, &info)) {
        out << "    [" << i << "] (no info)\n";
        // One parameter that gives no info is noted by its index, and the others are still listed.
        continue;
      }
      out << "    [" << i << "] id " << info.id << " \"" << info.name << "\"";
      if (info.module[0] != '\0') out << " module " << info.module;
      out << " range " << format_number(info.min_value) << ".." << format_number(info.max_value)
          << " default " << format_number(info.default_value) << " flags "
          << flag_names(info.flags) << "\n";
    }
  }
  plugin->destroy(plugin);
}

// The same `index` is used for the descriptor and for both wrapper factories, so their records
// must be in the same order as the plug-ins.
void describe_one(const PluginLibrary& library, uint32_t index, std::ostream& out) {
  const clap::clap_plugin_factory* factory = library.plugin_factory();
  const clap::clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, index);
  if (d == nullptr) {
    out << "plug-in " << index << ": no descriptor\n";
    return;
  }
  out << "plug-in " << index << ": " << text_or_none(d->id) << "\n";
  out << "  name: " << text_or_none(d->name) << "\n";
  out << "  vendor: " << text_or_none(d->vendor) << "\n";
  out << "  version: " << text_or_none(d->version) << "\n";
  out << "  clap version: " << version_text(d->clap_version) << "\n";
  out << "  url: " << text_or_none(d->url) << "\n";
  out << "  description: " << text_or_none(d->description) << "\n";
  out << "  features:";
  // The features are an array of strings ended by a null pointer. A null array prints nothing
  // after the label.
  for (auto f = d->features; f && *f; ++f) out << " " << *f;
  out << "\n";

  // The wrapper factories are optional, so a missing factory and a factory without a record for
  // this plug-in get different lines.
  auto* vst3 = static_cast<const clap::clap_plugin_factory_as_vst3*>(
      library.factory(clap::CLAP_PLUGIN_FACTORY_INFO_VST3));
  if (vst3 == nullptr) {
    out << "  vst3: no information factory\n";
  } else if (const auto* info = vst3->get_vst3_info(vst3, index)) {
    out << "  vst3: vendor " << text_or_none(info->vendor) << ", subcategories "
        << text_or_none(info->features) << ", component id "
        << (info->componentId ? "given" : "derived by the wrapper") << "\n";
  } else {
    out << "  vst3: no record\n";
  }

  auto* auv2 = static_cast<const clap::clap_plugin_factory_as_auv2*>(
      library.factory(clap::CLAP_PLUGIN_FACTORY_INFO_AUV2));
  clap::clap_plugin_info_as_auv2 au{};
  if (auv2 == nullptr) {
    out << "  auv2: no information factory\n";
  } else if (auv2->get_auv2_info(auv2, index, &au)) {
    // The codes are four characters long. Ending them here stops the printing after the fourth
    // even if the plug-in left no terminator.
    au.au_type[4] = au.au_subt[4] = '\0';
    out << "  auv2: type " << au.au_type << ", subtype " << au.au_subt << ", manufacturer "
        << text_or_none(auv2->manufacturer_code) << " ("
        << text_or_none(auv2->manufacturer_name) << ")\n";
  } else {
    out << "  auv2: no record\n";
  }
  // Comes last because it runs the plug-in's own instance code; what the descriptor says is
  // already written by then.
  describe_params(factory, d->id, out);
}

}  // namespace

// [main-thread]
int describe_plugin(const std::string& path, std::ostream& out, std::ostream& err) {
  // Declared first and local, so the library stays open until every pointer taken from it is done
  // with.
  PluginLibrary library;
  if (!library.open(path)) {
    err << "hushmere-render: " << library.error() << "\n";
    return 1;
  }
  out << "library: " << path << "\n";
  out << "CLAP version: " << version_text(library.entry()->clap_version) << "\n";
  const clap::clap_plugin_factory* factory = library.plugin_factory();
  if (factory == nullptr) {
    // By now the path and CLAP version are already in `out`, so a failing run can leave a partial
    // listing there.
    err << "hushmere-render: " << path << " offers no plug-in factory\n";
    return 1;
  }
  uint32_t count = factory->get_plugin_count(factory);
  out << "plug-ins: " << count << "\n";
  // A plug-in without a descriptor gets a line of its own and does not change the result, which
  // stays 0.
  for (uint32_t i = 0; i < count; ++i) describe_one(library, i, out);
  return 0;
}

}  // namespace hm
