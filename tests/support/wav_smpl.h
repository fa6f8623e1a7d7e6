#pragma once
// Appends a "smpl" chunk (unity note, and one loop when asked) to a RIFF/WAVE file written by
// any writer, and fixes the RIFF size; samplers read their root and loop from it.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace hm::testing {

// False when the file cannot be read or written.
inline bool append_smpl_chunk(const std::filesystem::path& path, std::uint32_t unity_note,
                              std::optional<std::pair<std::uint32_t, std::uint32_t>> loop) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() < 12) return false;
  const auto put32 = [](std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  std::vector<unsigned char> body(36, 0);
  for (int i = 0; i < 4; ++i) body[12 + i] = static_cast<unsigned char>(unity_note >> (8 * i));
  if (loop) {
    body[28] = 1;  // loop count
    const std::uint32_t record[6] = {0, 0, loop->first, loop->second, 0, 0};
    for (std::uint32_t v : record) put32(body, v);
  }
  bytes.insert(bytes.end(), {'s', 'm', 'p', 'l'});
  put32(bytes, static_cast<std::uint32_t>(body.size()));
  bytes.insert(bytes.end(), body.begin(), body.end());
  const auto riff = static_cast<std::uint32_t>(bytes.size() - 8);
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<unsigned char>(riff >> (8 * i));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace hm::testing
