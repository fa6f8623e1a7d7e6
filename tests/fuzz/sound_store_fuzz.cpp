// The sound store's file (sounds.json): any file lists without fault, and after a favourite is
// added the file written reads back to the same list.
#include "engine/sounds/sound_store.h"
#include "fuzz_support.h"

std::vector<std::string> fuzz_seeds() {
  return {R"({"favorites":["preset:orvo:Reese","preset:galdren:Warm Pad","inst:galdren"],"folders":["/music/samples"]})",
          R"({"favorites":[],"folders":[]})", "[1,2]", ""};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  const std::filesystem::path file = fuzz::write_input_file("sounds.json", fuzz::as_text(data, size));
  std::error_code ec;
  std::filesystem::remove_all(file.parent_path() / "aside", ec);
  std::vector<std::string> kept;
  {
    SoundStore store(file);
    const CommandResult list = store.run("sound_list", Json::object());
    fuzz::check(list.is_value(), "sound_list failed");
    const CommandResult added = store.run("sound_favorite", Json{{"id", "preset:galdren:Night Bus"}, {"on", true}});
    fuzz::check(added.is_value(), "sound_favorite failed");
    kept = store.favourites();
    fuzz::check(!kept.empty() && kept.back() == "preset:calmyr:Night Bus", "the favourite was not kept");
  }
  SoundStore reread(file);
  fuzz::check(reread.favourites() == kept, "the written store reads back different");
  // Files the store moved aside are not kept between inputs.
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec))
    if (entry.path() != file) std::filesystem::remove_all(entry.path(), ec);
  return 0;
}
