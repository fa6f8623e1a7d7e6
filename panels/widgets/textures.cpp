#include "panels/widgets/textures.h"

#include <imgui_internal.h>

#include "panels/widgets/response.h"

namespace hm {
namespace {

struct TextureHost {
  TextureUpload upload;
  std::uint64_t generation = 0;
};

ImGuiID host_id() { return ImHashStr("hm-texture-host"); }

}  // namespace

void set_texture_upload(TextureUpload upload) {
  TextureHost* host = widget_memory<TextureHost>(host_id());
  const std::uint64_t generation = host ? host->generation + 1 : 1;
  widget_memory_put(host_id(), TextureHost{std::move(upload), generation});
}

std::uint64_t texture_generation() {
  const TextureHost* host = widget_memory<TextureHost>(host_id());
  return host ? host->generation : 0;
}

std::optional<PanelTexture> upload_texture(int w, int h, const std::uint8_t* rgba) {
  const TextureHost* host = widget_memory<TextureHost>(host_id());
  if (!host || !host->upload || w <= 0 || h <= 0) return std::nullopt;
  const ImTextureID id = host->upload(w, h, rgba);
  if (!id) return std::nullopt;
  return PanelTexture{id, host->generation};
}

}  // namespace hm
