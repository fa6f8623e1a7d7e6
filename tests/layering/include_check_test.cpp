// Which folder may include which, read from the source tree itself: the engine knows neither the
// shell nor the panels, the audio runtime and the panels do not know each other, a device meets
// the commands only in its record, the shared services name no device, and no two libraries
// include each other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace hm {
namespace {

namespace fs = std::filesystem;

struct Include {
  std::string from;  // the including file, relative to the source folder
  int line = 0;
  std::string to;    // the included project file, relative to the source folder
};

bool under(const std::string& path, const std::string& folder) { return path.starts_with(folder + "/"); }

// Every project include of every source file under the scanned folders; system and third-party
// headers (not files of the tree) are left out.
class SourceTree {
 public:
  explicit SourceTree(const fs::path& root) : root_(root) {
    for (const char* top : {"engine", "clap-plugins", "panels", "entry", "vst3", "tools"}) {
      if (!fs::is_directory(root / top)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
        if (!entry.is_regular_file()) continue;
        const fs::path& p = entry.path();
        if (p.filename() == "CMakeLists.txt") libraries_.insert(relative(p.parent_path()));
        if (p.extension() == ".h" || p.extension() == ".cpp") files_.push_back(relative(p));
      }
    }
    for (const std::string& file : files_) read_includes(file);
  }

  const std::vector<Include>& includes() const { return includes_; }
  std::size_t file_count() const { return files_.size(); }

  // The library a file belongs to: its nearest folder with a CMakeLists.txt.
  std::string library_of(const std::string& file) const {
    // A device's record sits in its device's folder but is built into the catalog, which
    // gathers every record.
    if (file.starts_with("engine/") && file.ends_with("_record.cpp")) return "engine/catalog";
    for (fs::path dir = fs::path(file).parent_path(); !dir.empty(); dir = dir.parent_path()) {
      if (libraries_.count(dir.generic_string())) return dir.generic_string();
    }
    return fs::path(file).parent_path().generic_string();
  }

 private:
  std::string relative(const fs::path& p) const { return fs::relative(p, root_).lexically_normal().generic_string(); }

  void read_includes(const std::string& file) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::ifstream in(root_ / file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      std::smatch m;
      if (!std::regex_search(text, m, kInclude)) continue;
      const std::string name = m[1].str();
      // From the source folder (the project's include path), else beside the including file.
      for (const fs::path& candidate : {root_ / name, (root_ / file).parent_path() / name}) {
        if (fs::is_regular_file(candidate)) {
          includes_.push_back({file, line, relative(candidate)});
          break;
        }
      }
    }
  }

  fs::path root_;
  std::set<std::string> libraries_;
  std::vector<std::string> files_;
  std::vector<Include> includes_;
};

const SourceTree& tree() {
  static const SourceTree t(HM_SOURCE_DIR);
  return t;
}

std::string where(const Include& i) { return i.from + ":" + std::to_string(i.line) + " includes " + i.to; }

// Lists, one a line, every include from files under `from` (and not under `except`) of files
// under `to`.
std::string forbidden(const std::string& from, const std::string& to, const std::string& except = "") {
  std::string out;
  for (const Include& i : tree().includes()) {
    if (under(i.from, from) && under(i.to, to) && (except.empty() || !under(i.from, except)))
      out += "  " + where(i) + "\n";
  }
  return out;
}

TEST(IncludeCheck, FindsTheSources) {
  EXPECT_GT(tree().file_count(), 100u);
  EXPECT_GT(tree().includes().size(), 100u);
  EXPECT_EQ(tree().library_of("engine/dsp/eq/eq.cpp"), "engine/dsp/eq");
  EXPECT_EQ(tree().library_of("engine/dsp/eq/eq_record.cpp"), "engine/catalog");
}

TEST(IncludeCheck, EngineIncludesNeitherShellNorPanels) {
  const std::string found = forbidden("engine", "panels") + forbidden("engine", "clap-plugins");
  EXPECT_TRUE(found.empty()) << "the engine reaches up:\n" << found;
}

TEST(IncludeCheck, AudioRuntimeIncludesNoPanel) {
  const std::string found = forbidden("clap-plugins", "panels", "clap-plugins/gui");
  EXPECT_TRUE(found.empty()) << "the shell outside gui/ includes panels:\n" << found;
}

TEST(IncludeCheck, PanelsIncludeNoShell) {
  const std::string found = forbidden("panels", "clap-plugins");
  EXPECT_TRUE(found.empty()) << "panels include the shell:\n" << found;
}

TEST(IncludeCheck, Vst3BindingKnowsTheShellOnlyThroughTheClapInterface) {
  std::string panels = forbidden("vst3", "panels");
  for (const Include& i : tree().includes())
    if (under(i.from, "vst3") && under(i.to, "engine") && !under(i.to, "engine/util")) panels += "  " + where(i) + "\n";
  std::string outside;
  for (const Include& i : tree().includes())
    if (under(i.to, "vst3") && !under(i.from, "vst3")) outside += "  " + where(i) + "\n";
  std::string beyond_abi;
  for (const Include& i : tree().includes())
    if (under(i.from, "vst3") && under(i.to, "clap-plugins") && !under(i.to, "clap-plugins/abi"))
      beyond_abi += "  " + where(i) + "\n";
  EXPECT_TRUE(beyond_abi.empty()) << "the binding reaches into the shell:\n" << beyond_abi;
  EXPECT_TRUE(outside.empty()) << "the binding is included from outside:\n" << outside;
  EXPECT_TRUE(panels.empty()) << "the binding reaches past the CLAP interface:\n" << panels;
}

TEST(IncludeCheck, DevicesMeetTheirCommandsOnlyInTheirRecord) {
  std::string found;
  for (const Include& i : tree().includes())
    if ((under(i.from, "engine/dsp") || under(i.from, "engine/harlune")) && under(i.to, "engine/commands") &&
        !i.from.ends_with("_record.cpp"))
      found += "  " + where(i) + "\n";
  EXPECT_TRUE(found.empty()) << "device files outside a record include the commands:\n" << found;
}

// A device's folder: under engine/dsp beside the shared building blocks, or Harlune's.
bool in_device(const std::string& path) {
  if (under(path, "engine/harlune")) return true;
  if (!under(path, "engine/dsp")) return false;
  for (const char* block : {"engine/dsp/fft", "engine/dsp/filters", "engine/dsp/tap", "engine/dsp/loudness"})
    if (under(path, block)) return false;
  return true;
}

TEST(IncludeCheck, SharedServicesNameNoDevice) {
  std::string found;
  for (const Include& i : tree().includes())
    for (const char* service : {"engine/presets", "engine/catalog", "engine/registry"})
      if (under(i.from, service) && in_device(i.to)) found += "  " + where(i) + "\n";
  EXPECT_TRUE(found.empty()) << "a shared service includes a device:\n" << found;
}

TEST(IncludeCheck, NoTwoLibrariesIncludeEachOther) {
  // One example include for each ordered pair of libraries.
  std::map<std::pair<std::string, std::string>, Include> edges;
  for (const Include& i : tree().includes()) {
    const std::string a = tree().library_of(i.from), b = tree().library_of(i.to);
    if (a != b) edges.emplace(std::make_pair(a, b), i);
  }
  std::string found;
  for (const auto& [pair, example] : edges) {
    if (pair.first > pair.second) continue;
    const auto back = edges.find({pair.second, pair.first});
    if (back == edges.end()) continue;
    found += "  " + pair.first + " <-> " + pair.second + "\n    " + where(example) + "\n    " +
             where(back->second) + "\n";
  }
  EXPECT_TRUE(found.empty()) << "libraries that include each other:\n" << found;
}

}  // namespace
}  // namespace hm
