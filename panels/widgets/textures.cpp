/*
 * Keeps an upload function and decoded PNG pixels in widget memory and makes textures from them on
 * demand. png_texture decodes once per key, then goes through upload_texture whenever the stored
 * texture's generation differs from the host's. Replacing the upload function raises that
 * generation, which is what marks older textures as stale.
 */
#include "panels/widgets/textures.h"

#include <imgui_internal.h>
#include <stb_image.h>

#include <vector>

#include "panels/widgets/response.h"

namespace hm {
namespace {

struct TextureHost {
  TextureUpload upload;
  std::uint64_t generation = 0;
};

ImGuiID host_id() { return ImHashStr("hm-texture-host"); }

struct DecodedPng {
  bool failed = false;
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // kept for a renderer that comes later
  std::optional<PanelTexture> texture;
};

DecodedPng decode_png(std::span<const unsigned char> png) {
  DecodedPng d;
  int channels = 0;
  unsigned char* pixels =
      stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &d.width, &d.height, &channels, 4);
  if (!pixels) {
    d.failed = true;
    return d;
  }
  // stb_image was asked for 4 channels whatever the file holds, so a 16 x 8 picture takes 16 * 8 *
  // 4 = 512 bytes.
  const std::size_t expected = static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height) * 4;
  d.rgba.assign(pixels, pixels + expected);
  stbi_image_free(pixels);
  d.failed = expected == 0;
  return d;
}

}  // namespace

void set_texture_upload(TextureUpload upload) {
  TextureHost* host = widget_memory<TextureHost>(host_id());
  // Worked out before the put below replaces the record it is read from.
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

std::optional<PanelTexture> png_texture(std::span<const unsigned char> png, std::string_view memory_key) {
  const ImGuiID id = widget_id(memory_key, "png", "texture");
  DecodedPng* image = widget_memory<DecodedPng>(id);
  if (!image) {
    widget_memory_put(id, decode_png(png));
    image = widget_memory<DecodedPng>(id);
  }
  if (image->failed) return std::nullopt;
  // An upload that yields nothing leaves the texture empty, so the next call tries again from the
  // kept pixels without decoding.
  if (!image->texture || image->texture->generation != texture_generation())
    image->texture = upload_texture(image->width, image->height, image->rgba.data());
  return image->texture;
}

}  // namespace hm
