/*
 * Offers a command to the device domains one after another and to the sound store last, and builds
 * the context such commands work on. The domain list is gathered from the device records and
 * sorted afresh for each call, so no list is kept between calls.
 */
#include "engine/dispatch/dispatcher.h"

#include <algorithm>
#include <array>

#include "engine/catalog/catalog.h"
#include "engine/commands/args.h"
#include "engine/device/device_record.h"
#include "engine/sounds/sound_store.h"

namespace hm {
namespace {

// The devices' domains in their fixed order (each record names its place), then the sound
// store's. A device whose domain is not built yet has a place but no domain and claims nothing.
struct Domains {
  std::array<CommandDomain, kMaxDeviceRecords> run{};
  std::size_t count = 0;
};

Domains device_domains() {
  std::array<const DeviceRecord*, kMaxDeviceRecords> with{};
  std::size_t n = 0;
  for (const DeviceRecord* r : device_records())
    if (r->commands && n < with.size()) with[n++] = r;
  // Stable, so records with equal command_order keep the order in which device_records() lists
  // them.
  std::stable_sort(with.begin(), with.begin() + static_cast<std::ptrdiff_t>(n),
                   [](const DeviceRecord* a, const DeviceRecord* b) { return a->command_order < b->command_order; });
  Domains out;
  for (std::size_t i = 0; i < n; ++i) out.run[out.count++] = with[i]->commands;
  return out;
}

}  // namespace

CommandResult run_command(std::string_view name, const Json& args, CommandContext& ctx) {
  if (!args.is_object() && command_reads_fields(name)) return CommandResult::error(std::string(kArgsNotObject));
  const Domains domains = device_domains();
  for (std::size_t i = 0; i < domains.count; ++i) {
    CommandResult r = domains.run[i](name, args, ctx);
    // Not handled is the one answer that passes the command on; an error from a domain counts as a
    // claim and ends the search. The domains asked in turn all get the same ctx.
    if (!r.is_not_handled()) return r;
  }
  return run_sound_command(name, args);
}

CommandContext build_command_context(std::string_view device, std::span<const InstanceParam> params,
                                     const std::optional<std::string>& state) {
  CommandContext ctx;
  for (const auto& p : params) ctx.params.insert_or_assign(std::string(p.name), p.value);
  for (const auto& p : params) {
    if (p.name != "sc_external") continue;
    // At exactly 0.5 the sidechain is set; a NaN fails the test and leaves it empty.
    if (p.value >= 0.5) ctx.sidechain = CommandSidechain{"host", 0};
    break;
  }
  ctx.track = "plugin";
  ctx.device = std::string(device);
  ctx.device_label = ctx.device;
  ctx.state = state;
  return ctx;
}

}  // namespace hm
