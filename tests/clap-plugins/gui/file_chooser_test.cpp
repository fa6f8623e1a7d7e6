/*
 * Runs the file chooser against small shell scripts named zenity and kdialog, so no dialog opens.
 * The fixture points PATH at a folder of its own, script() fills it, and wait() polls until the
 * child has answered. The last test goes through service_file_pick, which starts a chooser for the
 * editor's request and on later calls collects the answer into job_results.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "clap-plugins/gui/editor_window.h"
#include "clap-plugins/gui/offscreen_editor.h"
#include "clap-plugins/gui/platform/file_chooser.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

// A folder on PATH holding stand-in choosers; PATH is restored afterwards.
class Choosers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder.
    dir_ = fs::temp_directory_path() / ("hm_choosers_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // Copied before setenv, which may invalidate the pointer from getenv. The null check is needed
    // because a std::string cannot be built from null.
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    // PATH holds this folder alone, so an installed chooser is never found. The scripts therefore
    // use shell builtins or absolute paths.
    setenv("PATH", dir_.c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(dir_);
  }
  void script(const char* name, const std::string& body) {
    const fs::path p = dir_ / name;
    // The temporary stream closes at the end of the statement, so the script is complete before it
    // is run.
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    chmod(p.c_str(), 0755);
  }
  static bool wait(FileChooser& c, std::optional<std::string>& path) {
    // Gives up after 500 polls, at least 2.5 seconds.
    for (int i = 0; i < 500; ++i) {
      if (c.poll(path)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  fs::path dir_;
  std::string old_path_;
};

TEST_F(Choosers, CommandLinesCarryTheFilterWithoutAShell) {
  // The third entry is not a plain extension and shows up in neither filter. zenity takes the
  // label before the patterns, kdialog after them.
  const auto lines = FileChooser::command_lines("Open", "Audio", {"wav", "flac", "x;rm -rf"});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (std::vector<std::string>{"zenity", "--file-selection", "--title=Open",
                                                "--file-filter=Audio | *.wav *.flac"}));
  EXPECT_EQ(lines[1].back(), "*.wav *.flac|Audio");
}

TEST_F(Choosers, PickedCancelledAndMissing) {
  script("zenity", "echo '/music/take one.wav'");
  std::string error;
  auto c = FileChooser::start("Open", "Audio", {"wav"}, error);
  ASSERT_NE(c, nullptr) << error;
  std::optional<std::string> path;
  ASSERT_TRUE(wait(*c, path));
  EXPECT_EQ(path, "/music/take one.wav");

  script("zenity", "exit 1");
  c = FileChooser::start("Open", "Audio", {"wav"}, error);
  ASSERT_NE(c, nullptr);
  // A cancelled chooser also counts as finished. path still holds the earlier pick here, so the
  // next check shows that poll clears it.
  ASSERT_TRUE(wait(*c, path));
  EXPECT_FALSE(path.has_value());

  fs::remove(dir_ / "zenity");
  script("kdialog", "echo /kde/pick.sfz");
  c = FileChooser::start("Open", "SFZ", {"sfz"}, error);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(wait(*c, path));
  EXPECT_EQ(path, "/kde/pick.sfz");

  fs::remove(dir_ / "kdialog");
  EXPECT_EQ(FileChooser::start("Open", "SFZ", {"sfz"}, error), nullptr);
  EXPECT_EQ(error, "no file chooser found: install zenity or kdialog");
}

TEST_F(Choosers, AStillOpenChooserIsEndedWithItsEditor) {
  // exec replaces the shell with sleep, so the process that was started is the one that has to be
  // ended.
  script("zenity", "exec /bin/sleep 30");
  std::string error;
  auto c = FileChooser::start("Open", "Audio", {}, error);
  ASSERT_NE(c, nullptr);
  std::optional<std::string> path;
  EXPECT_FALSE(c->poll(path));
  const auto t0 = std::chrono::steady_clock::now();
  // Destroying the chooser must not wait out the 30 seconds.
  c.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

TEST_F(Choosers, TheEditorDeliversTheAnswerUnderTheRequestId) {
  script("zenity", "echo /music/kit.wav");
  auto link = std::make_shared<DeviceEditorLink>("resonance");
  EditorState editor(link);
  editor.file_request = FilePickRequest{"first", "Open", "Audio", {"wav"}};
  editor.file_request = FilePickRequest{"dru_pick_replace", "Open", "Audio", {"wav"}};  // replaces
  service_file_pick(editor);
  EXPECT_FALSE(editor.file_request.has_value());
  // The chooser is gone from the editor once its answer has been delivered, which ends the loop
  // early.
  for (int i = 0; i < 500 && editor.chooser; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    service_file_pick(editor);
  }
  // The first request was overwritten before it was serviced, so it leaves no result.
  ASSERT_EQ(editor.job_results.size(), 1u);
  EXPECT_EQ(editor.job_results.at("dru_pick_replace"), CommandResult::value(Json("/music/kit.wav")));

  fs::remove(dir_ / "zenity");
  editor.file_request = FilePickRequest{"sm_sfz", "Open", "SFZ", {"sfz"}};
  service_file_pick(editor);
  ASSERT_TRUE(editor.status.has_value());
  EXPECT_EQ(editor.status->text, "no file chooser found: install zenity or kdialog");
  EXPECT_TRUE(editor.status->is_error);
}

}  // namespace
}  // namespace hm
