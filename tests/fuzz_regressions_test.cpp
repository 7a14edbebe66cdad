// Every input the fuzzers ever failed on, kept under fuzz-regressions/<target>/,
// and every seed file, run through the same checks as the fuzz targets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/checks/checks.h"
#include "fuzz/checks/seeds.h"

namespace {

namespace fs = std::filesystem;

// Null tells the caller that no target has this name, so it must be checked before the call.
fuzzcheck::Check check_named(const std::string& name) {
  for (const fuzzcheck::Target& t : fuzzcheck::targets()) {
    if (name == t.name) return t.check;
  }
  return nullptr;
}

TEST(FuzzRegressions, StoredInputsPassTheirChecks) {
  const fs::path root = RASTERKIT_FUZZ_REGRESSIONS;
  ASSERT_TRUE(fs::is_directory(root)) << root;
  for (const auto& folder : fs::directory_iterator(root)) {
    // Folder names pick the check, so loose files beside the folders are passed over.
    if (!folder.is_directory()) continue;
    const std::string target = folder.path().filename().string();
    const fuzzcheck::Check check = check_named(target);
    // A folder with no matching check fails the test, so renaming a target cannot silently retire
    // its stored inputs.
    ASSERT_NE(check, nullptr) << "no check named " << target;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      const fuzzcheck::Bytes input(std::istreambuf_iterator<char>(in), {});
      // A check answers with an empty string when it is satisfied. Any other text is the
      // complaint, which the comparison prints.
      EXPECT_EQ(check(input), "");
    }
  }
}

TEST(FuzzRegressions, SeedFilesPassTheirChecks) {
  const std::vector<fuzzcheck::Seed> seeds = fuzzcheck::seed_files();
  for (const fuzzcheck::Target& t : fuzzcheck::targets()) {
    SCOPED_TRACE(t.name);
    std::size_t fed = 0;
    for (const fuzzcheck::Seed& seed : seeds) {
      if (seed.target != t.name) continue;
      SCOPED_TRACE(seed.name);
      EXPECT_EQ(t.check(seed.bytes), "");
      ++fed;
    }
    // Without this count, a target whose name matches no seed would pass with nothing run.
    EXPECT_GT(fed, 0u) << "no seed files";
  }
}

}  // namespace
