#pragma once
// Files the system writes whole (presets, sounds.json, lists) go to a temporary file first,
// which then replaces the old one: a reader sees the old file or the new one, never half of one.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hm {

struct FileWriteError {
  std::filesystem::path path;  // the file that could not be written: the temporary or the target
  std::string reason;          // the system's error text
};

// [any-thread] writes `bytes` to `temp` (default: a name of this write's own beside the target,
// "<target>.<pid>-<n>.tmp"),
// flushes it to disk and renames it over `target`. The temporary file is removed on failure.
std::optional<FileWriteError> write_file_atomically(const std::filesystem::path& target,
                                                    std::string_view bytes);
std::optional<FileWriteError> write_file_atomically(const std::filesystem::path& target,
                                                    std::string_view bytes,
                                                    const std::filesystem::path& temp);

// [any-thread] the process id in the name of a temporary file the default write of a file named
// `target_name` makes ("<target_name>.<pid>-<n>.tmp"); none for any other name
std::optional<long> atomic_temp_writer(std::string_view file_name, std::string_view target_name);
// [any-thread] "<pid>-<n>": this process's id and a process-wide counter, a text no other call
// in any process gives (temporary files, work folders)
std::string own_serial();
// [any-thread] the process id of a "<pid>-<n>" text that names one write or work folder of a
// process (decimal digits only, pid above 0); none for any other text
std::optional<long> writer_pid(std::string_view pid_and_serial);

// [any-thread] renames a file the system cannot read to a free name beside it ("<name>.corrupt",
// then "<name>.corrupt-2", ...) instead of writing over it; the new path, or none on failure.
std::optional<std::filesystem::path> keep_aside(const std::filesystem::path& file);

// [any-thread] the whole file as bytes, or none when it cannot be read or is no regular file.
std::optional<std::string> read_file_text(const std::filesystem::path& file);

}  // namespace hm
