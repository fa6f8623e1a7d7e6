#include "engine/commands/dispatcher.h"

#include "engine/commands/calmyr_preset_save.h"
#include "engine/commands/eq.h"
#include "engine/commands/sound_store.h"

namespace hm {
namespace {

using CommandDomain = CommandResult (*)(std::string_view name, const Json& args, CommandContext& ctx);
using CalmyrPatch = CommandResult (*)(const Json& args, CommandContext& ctx);

// Domains whose devices are not built yet are null and claim nothing.
constexpr CalmyrPatch kCalmyrPatch = nullptr;  // calmyr_patch_command

CommandResult calmyr_domain(std::string_view name, const Json& args, CommandContext& ctx) {
  if (ctx.device != "calmyr") return CommandResult::not_handled();
  if (name == "calmyr_preset_save") return calmyr_preset_save(args, ctx);
  if (name == "calmyr_patch" && kCalmyrPatch) return kCalmyrPatch(args, ctx);
  return CommandResult::not_handled();
}

CommandResult eq_domain(std::string_view name, const Json& args, CommandContext& ctx) {
  if (name == "eq_band_add" && ctx.device == "eq") return eq_band_add(ctx, args);
  return CommandResult::not_handled();
}

CommandResult sound_domain(std::string_view name, const Json& args, CommandContext&) {
  return run_sound_command(name, args);
}

struct DomainHook {
  std::string_view domain;
  CommandDomain run;  // null: not built yet
};

// The fixed order of the command domains: the first answer other than not handled wins. Each
// domain decides itself which names and devices it claims.
constexpr DomainHook kDomains[] = {
    {"druvon", nullptr},   // run_druvon_command: its names, whatever the device
    {"voltarn", nullptr},  // run_voltarn_command: its names, whatever the device
    {"snib", nullptr},     // run_snib_command: device snib only
    {"orvo", nullptr},     // run_orvo_command: device orvo only
    {"calmyr", calmyr_domain},
    {"harlune", nullptr},  // harlune_set_command: device harlune, name harlune_set
    {"eq", eq_domain},
    {"sampled", nullptr},  // run_sampled_command
    {"sounds", sound_domain},
};

}  // namespace

CommandResult run_command(std::string_view name, const Json& args, CommandContext& ctx) {
  for (const auto& d : kDomains) {
    if (!d.run) continue;
    CommandResult r = d.run(name, args, ctx);
    if (!r.is_not_handled()) return r;
  }
  return CommandResult::not_handled();
}

CommandContext build_command_context(std::string_view device, std::span<const InstanceParam> params,
                                     const std::optional<std::string>& state) {
  CommandContext ctx;
  for (const auto& p : params) ctx.params.insert_or_assign(std::string(p.name), p.value);
  for (const auto& p : params) {
    if (p.name != "sc_external") continue;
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
