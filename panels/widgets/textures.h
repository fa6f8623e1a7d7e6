#pragma once
// Images on the GPU for panels that show pictures (logo marks, art). The window host lends the
// current toolkit context an upload function while it has a renderer; frames drawn without one
// (headless tests) have none, and panels then draw without the picture.
#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace hm {

// Makes a texture of w x h straight-alpha RGBA pixels (rows top first) with linear filtering.
using TextureUpload = std::function<ImTextureID(int w, int h, const std::uint8_t* rgba)>;

// [gui-thread] Lends the current context an upload function (none to withdraw it). Every call
// starts a new generation: textures of an older one belong to a renderer that is gone.
void set_texture_upload(TextureUpload upload);

struct PanelTexture {
  ImTextureID id{};
  std::uint64_t generation = 0;
};

// [gui-thread] The generation of the current context's renderer (0 while none was ever lent).
std::uint64_t texture_generation();
// [gui-thread] One image uploaded through the current context's renderer, or none without one.
std::optional<PanelTexture> upload_texture(int w, int h, const std::uint8_t* rgba);
// [gui-thread] A PNG stored in the program as a texture of the current renderer: decoded on first
// use and kept in the context's memory under `memory_key` (a failed decode is kept too), uploaded
// again for each new renderer. None without a renderer or when the bytes do not decode.
std::optional<PanelTexture> png_texture(std::span<const unsigned char> png, std::string_view memory_key);

}  // namespace hm
