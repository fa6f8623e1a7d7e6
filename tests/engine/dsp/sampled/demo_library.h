#pragma once
// A library holding the generated keys and guitar instruments, made once per test program, with
// QUORVANE_INSTRUMENTS_DIR pointing at it while a test runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/dsp/druvon/kit/kit_fixture.h"
#include "engine/dsp/sampled/demo_instrument.h"
#include "support/scoped_env.h"

namespace hm::sampled::testing {

class DemoLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new hm::testing::KitFolder;
    ASSERT_FALSE(write_demo_instrument(keys(), DemoInstrument::keys));
    ASSERT_FALSE(write_demo_instrument(guitar(), DemoInstrument::guitar));
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override { env_.set("QUORVANE_INSTRUMENTS_DIR", library().string()); }

  static std::filesystem::path library() { return folder_->root() / "library"; }
  static std::filesystem::path keys() { return library() / "keys"; }
  static std::filesystem::path guitar() { return library() / "strings" / "guitar"; }

  inline static hm::testing::KitFolder* folder_ = nullptr;
  hm::testing::ScopedEnv env_;
};

}  // namespace hm::sampled::testing
