#pragma once
// A private folder under the system's temporary folder for a benchmark's generated files,
// removed with everything in it when the benchmark ends. Empty when it could not be made.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace hm {

class BenchFolder {
 public:
  explicit BenchFolder(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~BenchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace hm
