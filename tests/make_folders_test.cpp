// Making folders one component at a time (base/make_folders.h): what is
// made, what is followed, and the failure and component named for each way
// a walk can fail.
#include "base/make_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(MakeFoldersTest, MakesWhatIsMissingAndKeepsWhatIsThere) {
  testsupport::TempDir dir;
  const std::string deep = dir / "a/b/./c/../d";
  base::Failure why;
  ASSERT_TRUE(base::make_folders(deep.c_str(), 0755, why)) << why.text();
  EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
  EXPECT_TRUE(fs::is_directory(dir / "a/b/d"));
  EXPECT_TRUE(base::make_folders(deep.c_str(), 0755, why)) << "a folder already there";
  // The user's own link to a folder is followed, as `mkdir -p` would.
  fs::create_directory_symlink(dir / "a", dir / "to_a");
  EXPECT_TRUE(base::make_folders((dir / "to_a/e/").c_str(), 0755, why)) << why.text();
  EXPECT_TRUE(fs::is_directory(dir / "a/e"));
  EXPECT_TRUE(fs::is_symlink(dir / "to_a"));
  // Relative to the working folder as well.
  const std::string here = fs::current_path();
  fs::current_path(dir.path());
  EXPECT_TRUE(base::make_folders("rel/x", 0755, why)) << why.text();
  fs::current_path(here);
  EXPECT_TRUE(fs::is_directory(dir / "rel/x"));
}

TEST(MakeFoldersTest, EachFailureNamesItsReasonAndComponent) {
  testsupport::TempDir dir;
  testsupport::write_bytes(dir / "file", {1});
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  fs::create_symlink(dir / "file", dir / "to_file");
  fs::create_symlink("loop_b", dir / "loop_a");
  fs::create_symlink("loop_a", dir / "loop_b");
  const struct {
    std::string path;
    base::Failure why;
    std::string component;
  } cases[] = {
      {"", base::Failure::system(ENOENT), ""},
      {dir / "file/sub", base::Failure::system(ENOTDIR), "file"},
      {dir / "file", base::Failure::system(ENOTDIR), "file"},
      {dir / "dangling/sub", base::Failure::of(base::Refusal::kDanglingLink), "dangling"},
      {dir / "to_file/sub", base::Failure::system(ENOTDIR), "to_file"},
      {dir / "loop_a/sub", base::Failure::system(ELOOP), "loop_a"},
      {dir / (std::string(300, 'n') + "/sub"), base::Failure::system(ENAMETOOLONG),
       std::string(300, 'n')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    base::Failure why;
    std::string component = "unset";
    EXPECT_FALSE(base::make_folders(c.path.c_str(), 0755, why, &component));
    EXPECT_EQ(why.refusal, c.why.refusal) << why.text();
    EXPECT_EQ(why.error, c.why.error) << why.text();
    if (!c.path.empty()) {
      EXPECT_EQ(component, c.component);
    }
  }
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

// A folder the user may not write: nothing is made, the reason is the
// system's own.
TEST(MakeFoldersTest, AFolderThatMayNotBeWrittenIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any folder";
  testsupport::TempDir dir;
  fs::create_directory(dir / "locked");
  fs::permissions(dir / "locked", fs::perms(0555));
  base::Failure why;
  std::string component;
  EXPECT_FALSE(base::make_folders((dir / "locked/sub").c_str(), 0755, why, &component));
  EXPECT_EQ(why.error, EACCES);
  EXPECT_EQ(component, "sub");
  fs::permissions(dir / "locked", fs::perms(0755));
}

}  // namespace
