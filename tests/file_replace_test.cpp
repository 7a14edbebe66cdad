// The safe replacement layer on its own: what it refuses, what a replaced
// file keeps, the lock that serialises rewrites, sets of outputs, signals,
// bounded reads and quoted names. Cases that need another user run a child
// as one (nobody when the suite runs as root).
#include "base/file_replace.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "base/bounded_read.h"
#include "base/file_set.h"
#include "base/quote.h"
#include "support/files.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

Bytes text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Runs the whole sequence of begin, write_all and commit, stopping at the first step that fails,
// so a refused begin writes nothing. With the default kind the name has to exist already, so tests
// that make a file or expect a refusal for another kind pass it explicitly.
bool replace_with(const std::string& name, const std::string& content,
                  base::Target kind = base::Target::kExisting, std::string* why = nullptr) {
  base::FileReplacement out;
  const bool ok = out.begin(name.c_str(), kind) && out.write_all(content.data(), content.size()) &&
                  out.commit();
  // Filled in on success as well, so a caller should look at it only after a false return. It has
  // to be copied here because the replacement object ends with this function.
  if (why != nullptr) *why = out.reason();
  return ok;
}

// Runs `body` in a child, as the unprivileged user when `unprivileged`;
// returns the child's wait status. The body's result is its exit status.
int in_child(const std::function<int()>& body, bool unprivileged = false) {
  const pid_t pid = fork();
  if (pid == 0) {
    // When the suite does not run as root, the child simply stays the current user, so the flag
    // alone does not promise a different user. Tests that depend on a second user skip themselves
    // first.
    if (unprivileged && running_as_root()) {
      const auto user = unprivileged_user();
      // The order matters: supplementary groups and group ids go first, because once the user id
      // has left root the process may no longer change them. Setting the real, effective and saved
      // ids together leaves no way back to root.
      if (!user || setgroups(0, nullptr) != 0 || setresgid(user->gid, user->gid, user->gid) != 0 ||
          setresuid(user->uid, user->uid, user->uid) != 0) {
        // A status of its own, so that a failed change of user is not mistaken for a result of the
        // body, which uses small numbers such as 0 to 3.
        _exit(120);
      }
    }
    // Ends the child without returning into the forked copy of the test, so the parent's stack
    // objects are not destroyed a second time and inherited stdio buffers are not flushed twice.
    // Objects local to the body are still destroyed when it returns.
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // This is the raw wait status, not the exit code: an exit with 1 arrives as 256 on Linux.
  // Callers take it apart with WIFEXITED, WEXITSTATUS or WIFSIGNALED.
  return status;
}

// --- Targets refused before anything is made ---------------------------------

TEST(FileReplacement, RefusesWhatIsNotAPlainFileToWrite) {
  TempDir dir;
  write_bytes(dir / "file", text("old"));
  fs::create_directory(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("file", dir / "link");
  // The target is not created anywhere in this test, so the same name also serves below as the
  // plain absent file.
  fs::create_symlink("missing", dir / "dangling");

  struct Case {
    const char* name;
    base::Target kind;
    base::Refusal refusal;
  };
  // The kind decides as much as the name does. For kNew a link counts as a taken name even when it
  // leads nowhere, so "dangling" gives kExists there but kDanglingLink under kExistingOrNew. A
  // missing file under kExisting is reported as a system error.
  const Case cases[] = {
      {"folder", base::Target::kExisting, base::Refusal::kFolder},
      {"fifo", base::Target::kExistingOrNew, base::Refusal::kNotRegular},
      {"file", base::Target::kNew, base::Refusal::kExists},
      {"link", base::Target::kNew, base::Refusal::kExists},
      {"dangling", base::Target::kNew, base::Refusal::kExists},
      {"dangling", base::Target::kExistingOrNew, base::Refusal::kDanglingLink},
      {"link", base::Target::kOwnEntry, base::Refusal::kLink},
      {"missing", base::Target::kExisting, base::Refusal::kSystem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::FileReplacement out;
    EXPECT_FALSE(out.begin((dir / c.name).c_str(), c.kind));
    EXPECT_EQ(out.failure().refusal, c.refusal);
    // A refusal made by the code's own checks may have no errno behind it, and formatting errno 0
    // would yield the misleading word "Success".
    EXPECT_EQ(out.reason().find("Success"), std::string::npos);
  }
  // The exact listing shows two things: the refused attempts left no temporary behind, and
  // "missing" was not created through the dangling link.
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{"dangling", "fifo", "file", "folder", "link"}));
  EXPECT_EQ(read_bytes(dir / "file"), text("old"));
}

TEST(FileReplacement, ANewFileNeverGoesThroughANameTakenMeanwhile) {
  TempDir dir;
  write_bytes(dir / "victim", text("victim"));
  base::FileReplacement out;
  ASSERT_TRUE(out.begin((dir / "new").c_str(), base::Target::kNew));
  ASSERT_TRUE(out.write_all("new", 3));
  fs::create_symlink("victim", dir / "new");  // planted between begin and commit
  // The name was free when begin looked, so only a check made as the file takes its name can
  // notice the link. Following it would overwrite "victim", and replacing it would destroy an
  // entry somebody else made.
  EXPECT_FALSE(out.commit());
  EXPECT_EQ(out.failure().refusal, base::Refusal::kExists);
  EXPECT_EQ(read_bytes(dir / "victim"), text("victim"));
  EXPECT_TRUE(fs::is_symlink(dir / "new"));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"new", "victim"}));
}

// A sticky world-writable folder like /tmp, with links owned by each party.
TEST(FileReplacement, LinksInAStickyFolderAreFollowedOnlyWhenTheRuleAllows) {
  if (!running_as_root()) GTEST_SKIP() << "needs root to give links to another user";
  const auto other = unprivileged_user();
  ASSERT_TRUE(other);
  TempDir dir;
  fs::permissions(dir.path(), fs::perms(0755));
  write_bytes(dir / "victim", text("victim"));
  const std::string shared = dir / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms(01777));
  fs::create_symlink(dir / "victim", shared + "/theirs");
  // lchown changes the link itself; chown would follow it and give away "victim" instead, leaving
  // the link owned by root.
  ASSERT_EQ(lchown((shared + "/theirs").c_str(), other->uid, other->gid), 0);
  fs::create_symlink(dir / "victim", shared + "/mine");

  std::string why;
  // The process and the sticky folder both belong to root while the link belongs to the other
  // user, so the link's owner matches neither of them.
  EXPECT_FALSE(replace_with(shared + "/theirs", "new", base::Target::kExistingOrNew, &why));
  EXPECT_NE(why.find("sticky"), std::string::npos) << why;
  EXPECT_EQ(read_bytes(dir / "victim"), text("victim"));

  // The folder's owner may own the link too: here, the same user.
  EXPECT_TRUE(replace_with(shared + "/mine", "new"));
  // Read through the original path, which shows that the new content reached the link's target.
  EXPECT_EQ(read_bytes(dir / "victim"), text("new"));
}

// --- What a replaced file keeps ----------------------------------------------

TEST(FileReplacement, KeepsTheAclAndNeverReadsItsMaskAsGroupBits) {
  if (system("command -v setfacl >/dev/null && command -v getfacl >/dev/null") != 0) {
    GTEST_SKIP() << "setfacl/getfacl not installed (package acl)";
  }
  TempDir dir;
  const std::string file = dir / "pic";
  write_bytes(file, text("old"));
  // Starting from 0600 leaves the owning group with no access. Adding a named user with rw raises
  // the ACL mask to rw, and stat shows that mask in the group position, giving 0660. Copying those
  // bits as a plain mode would hand the owning group rw it did not have.
  fs::permissions(file, fs::perms(0600));
  const std::string user = running_as_root() ? "nobody" : std::to_string(getuid());
  if (system(("setfacl -m u:" + user + ":rw " + file + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "the file system of " << dir.path() << " has no ACLs";
  }
  const std::string acl = command_output("getfacl -cp " + file);
  ASSERT_NE(acl.find("user:" + user + ":rw-"), std::string::npos) << acl;

  ASSERT_TRUE(replace_with(file, "new"));
  EXPECT_EQ(command_output("getfacl -cp " + file), acl);
  EXPECT_EQ(read_bytes(file), text("new"));
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u) << "group bits show the ACL mask, as before";
}

TEST(FileReplacement, KeepsExtendedAttributes) {
  TempDir dir;
  const std::string file = dir / "pic";
  write_bytes(file, text("old"));
  if (setxattr(file.c_str(), "user.origin", "camera", 6, 0) != 0) {
    GTEST_SKIP() << "the file system of " << dir.path() << " has no user attributes";
  }
  ASSERT_TRUE(replace_with(file, "new"));
  // The attribute is stored as 6 bytes without a terminator. The zeroed buffer supplies one, which
  // the string comparison below needs.
  char value[16] = {};
  EXPECT_EQ(getxattr(file.c_str(), "user.origin", value, sizeof value), 6);
  EXPECT_STREQ(value, "camera");
}

// With mode 06776 the set-id bits must go, since they would now lend the writer's identity. The
// group bits 7 are cut to what others had, 7 & 6 = 6, while the owner bits stay 7 and the others
// 6, giving 0766.
TEST(FileReplacement, AnotherUsersRewriteDropsSetIdBitsAndWidensNothing) {
  if (!running_as_root()) GTEST_SKIP() << "needs root to hand the file to another user";
  TempDir dir;
  // Replacing a file needs write access to its folder as well as to the file, because a new entry
  // is made and put in the old one's place.
  dir.open_to_all();
  const std::string file = dir / "tool";
  write_bytes(file, text("old"));
  ASSERT_EQ(chmod(file.c_str(), 06776), 0);  // writable by all, set-id, root's

  const int status = in_child([&] { return replace_with(file, "new") ? 0 : 1; }, true);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(read_bytes(file), text("new"));
  // The child has no privilege to give a file away, so the replacement belongs to whoever wrote
  // it.
  EXPECT_EQ(st.st_uid, unprivileged_user()->uid);
  EXPECT_EQ(st.st_mode & 07000, 0u) << "set-id bits kept for a new owner";
  // The group became the writer's, which gets no more than everyone had.
  EXPECT_EQ(st.st_mode & 0777, 0766u);
}

TEST(FileReplacement, TheOwnerKeepsSetIdBitsAndMode) {
  TempDir dir;
  const std::string file = dir / "tool";
  write_bytes(file, text("old"));
  ASSERT_EQ(chmod(file.c_str(), 02751), 0);
  ASSERT_TRUE(replace_with(file, "new"));
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask 07777 takes in the set-id and sticky bits, so losing the set-group-id bit of 02751
  // would show here as 0751.
  EXPECT_EQ(st.st_mode & 07777, 02751u);
}

// --- The lock ------------------------------------------------------------------

// Two processes add one to a counter in a file, many times each: with the
// lock every increment survives.
TEST(FileReplacement, ReadModifyWriteRunsTakeTurns) {
  TempDir dir;
  const std::string file = dir / "count";
  write_bytes(file, text("0"));
  constexpr int kEach = 150;
  // Each round reads the counter only after begin, so the value cannot be changed by the other
  // process before commit. Without that, both could read 5 and both write 6, losing one increment.
  auto increments = [&] {
    for (int i = 0; i < kEach; ++i) {
      base::FileReplacement out;
      std::vector<std::uint8_t> bytes;
      if (!out.begin(file.c_str()) || !out.read_original(bytes, 32)) return 1;
      const std::string next =
          std::to_string(std::stoi(std::string(bytes.begin(), bytes.end())) + 1);
      if (!out.write_all(next.data(), next.size()) || !out.commit()) return 1;
    }
    return 0;
  };
  // Forked directly because in_child waits for its child before returning, and here both processes
  // have to run at the same time to compete for the file.
  const pid_t a = fork();
  if (a == 0) _exit(increments());
  const int b = increments();
  int status = 0;
  waitpid(a, &status, 0);
  // Checked only after waitpid, so a failure in this process does not leave the test early with
  // the child still running.
  ASSERT_EQ(b, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_bytes(file), text(std::to_string(2 * kEach)));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"count"});
}

// The limit is inclusive: 1000 bytes are refused at 999 and accepted at 1000. The second call also
// shows that a refused read leaves the replacement usable and that reading starts again from the
// beginning.
TEST(FileReplacement, ReadOriginalStopsPastItsLimit) {
  TempDir dir;
  const std::string file = dir / "long";
  write_bytes(file, Bytes(1000, 7));
  base::FileReplacement out;
  ASSERT_TRUE(out.begin(file.c_str()));
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(out.read_original(bytes, 999));
  EXPECT_EQ(out.failure().refusal, base::Refusal::kTooLong);
  EXPECT_TRUE(out.read_original(bytes, 1000));
  EXPECT_EQ(bytes.size(), 1000u);
}

// --- Sets ----------------------------------------------------------------------

TEST(FileSet, AFailureHalfWayReplacesNone) {
  TempDir dir;
  for (int i = 0; i < 6; ++i) write_bytes(dir / std::to_string(i), text("old"));
  // The fourth member is too large for the file size limit.
  const int status = in_child([&] {
    // Exceeding the file size limit raises SIGXFSZ, which would kill the child. With it ignored,
    // the write fails with an error that the code under test has to handle.
    signal(SIGXFSZ, SIG_IGN);
    // Set in the child only, so the test program keeps its own limit. The 3-byte members fit under
    // 100 bytes and the 200-byte one does not.
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    base::FileSet set;
    for (int i = 0; i < 6; ++i) {
      base::FileReplacement* m = set.add((dir / std::to_string(i)).c_str());
      if (m == nullptr) return 2;
      const std::string content(i == 3 ? 200 : 3, 'n');
      // The exit codes tell the steps apart: 2 for add, 1 for a write, 3 for the commit. Expecting
      // 1 proves the run stopped at the oversized member, with three members already written and
      // two not yet added.
      if (!m->write_all(content.data(), content.size())) return 1;
    }
    return set.commit() ? 0 : 3;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(read_bytes(dir / std::to_string(i)), text("old")) << i;
  // Returning from the lambda destroys the set before the child exits, so a count of six means the
  // abandoned members left no temporaries.
  EXPECT_EQ(names_in(dir.path()).size(), 6u);
}

TEST(FileSet, AllAppearTogetherAndMembersAreNeverLinks) {
  TempDir dir;
  write_bytes(dir / "outside", text("outside"));
  write_bytes(dir / "0", text("old"));
  {
    base::FileSet set;
    for (const char* name : {"0", "1", "2"}) {
      base::FileReplacement* m = set.add((dir / name).c_str());
      ASSERT_NE(m, nullptr);
      ASSERT_TRUE(m->write_all(name, 1));
    }
    ASSERT_TRUE(set.commit());
  }
  EXPECT_EQ(read_bytes(dir / "0"), text("0"));
  EXPECT_EQ(read_bytes(dir / "2"), text("2"));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"0", "1", "2", "outside"}));

  // The target is an existing regular file, which a single replacement under kExisting could reach
  // through the link. A set refuses the link itself.
  fs::create_symlink("outside", dir / "3");
  base::FileSet set;
  ASSERT_NE(set.add((dir / "0").c_str()), nullptr);
  EXPECT_EQ(set.add((dir / "3").c_str()), nullptr);
  EXPECT_EQ(set.failure().refusal, base::Refusal::kLink);
  EXPECT_EQ(read_bytes(dir / "outside"), text("outside"));
}

TEST(FileSet, SyncedOnceItIsStillTheOldSetOrTheNewOneWhole) {
  TempDir dir;
  for (int i = 0; i < 6; ++i) write_bytes(dir / std::to_string(i), text("old"));
  // Half-way, the fourth member too large for the file size limit: none replaced.
  const int status = in_child([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    base::FileSet set(base::SetSync::kOnce);
    for (int i = 0; i < 6; ++i) {
      base::FileReplacement* m = set.add((dir / std::to_string(i)).c_str());
      if (m == nullptr) return 2;
      const std::string content(i == 3 ? 200 : 3, 'n');
      if (!m->write_all(content.data(), content.size())) return 1;
    }
    return set.commit() ? 0 : 3;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(read_bytes(dir / std::to_string(i)), text("old")) << i;
  EXPECT_EQ(names_in(dir.path()).size(), 6u);

  // Whole: every member replaced or made, nothing else left in the folder.
  base::FileSet set(base::SetSync::kOnce);
  // Names 0 to 5 exist and 6 and 7 do not, so a single commit has to handle both replacing and
  // creating.
  for (int i = 0; i < 8; ++i) {
    base::FileReplacement* m = set.add((dir / std::to_string(i)).c_str());
    ASSERT_NE(m, nullptr) << set.reason();
    const std::string content = "new " + std::to_string(i);
    ASSERT_TRUE(m->write_all(content.data(), content.size()));
  }
  ASSERT_TRUE(set.commit()) << set.reason();
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(read_bytes(dir / std::to_string(i)), text("new " + std::to_string(i))) << i;
  // The set is still alive at this point, so the folder must already be tidy after commit, without
  // help from the destructor.
  EXPECT_EQ(names_in(dir.path()).size(), 8u);
}

// --- Signals -------------------------------------------------------------------

TEST(FileSet, ATerminatingSignalRemovesTheTemporariesAndEndsTheRunByIt) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    const int status = in_child([&] {
      base::FileSet set;
      for (const char* name : {"a", "b", "c"}) {
        base::FileReplacement* m = set.add((dir / name).c_str());
        if (m == nullptr || !m->write_all("x", 1)) return 1;
      }
      // Death by a signal runs no destructors, so the temporaries have to be removed while the
      // signal is being handled. The process must then end by the same signal, so that a waiting
      // parent sees the interruption; reaching the return below would mean the signal was
      // swallowed.
      raise(sig);  // before the commit: a and b have named temporaries
      return 2;
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
  }
}

// --- Bounded reads ---------------------------------------------------------------

TEST(BoundedRead, AnEndlessDeviceCostsNoMoreThanTheLimit) {
  std::vector<std::uint8_t> bytes;
  base::Failure why;
  // The device has no end and its stated size says nothing useful, so the reader has to count the
  // bytes it receives and give up past 1 MiB.
  EXPECT_FALSE(base::read_file("/dev/zero", 1 << 20, bytes, why));
  EXPECT_EQ(why.refusal, base::Refusal::kTooLong);
}

// Opening a fifo for reading normally waits for a writer. Here the read must come back at once,
// and having no writer counts as end of file: success with no bytes.
TEST(BoundedRead, AFifoWithoutAWriterDoesNotBlock) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  // SIGALRM is not handled here, so its default action kills the process if the read hangs. The
  // alarm is cancelled right after the call so that it cannot hit a later test.
  alarm(10);  // a hang ends the test program rather than the suite's patience
  std::vector<std::uint8_t> bytes;
  base::Failure why;
  EXPECT_TRUE(base::read_file((dir / "fifo").c_str(), 100, bytes, why));
  alarm(0);
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(base::read_file(dir.path().c_str(), 100, bytes, why));
  EXPECT_EQ(why.refusal, base::Refusal::kFolder);
}

TEST(BoundedRead, AKernelFileGivenAPageAtATimeIsReadToItsEnd) {
  // /proc files state a size of 0 and hand out about a page per read, so a
  // short read there is no sign of their end.
  std::ifstream in("/proc/cpuinfo");
  const std::string expected((std::istreambuf_iterator<char>(in)), {});
  // A file that fits in one page could arrive in a single read and would not show whether reading
  // goes on after a short one.
  if (expected.size() <= 4096) GTEST_SKIP() << "/proc/cpuinfo is not longer than a page here";
  std::vector<std::uint8_t> bytes;
  base::Failure why;
  ASSERT_TRUE(base::read_file("/proc/cpuinfo", 1 << 24, bytes, why));
  // Clock figures change from read to read; the lines do not.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'),
            std::count(expected.begin(), expected.end(), '\n'));
}

// --- Names in messages -------------------------------------------------------------

TEST(Quote, ShowsEveryNameOnOneLineAndNothingTheTerminalWouldObey) {
  // Quoted pieces stand side by side, so a shell joins them back into the original name. Bytes C3
  // A9 form a printable UTF-8 character and stay as they are, while a lone FF is not valid UTF-8
  // and becomes octal 377. C2 9B is valid UTF-8 but encodes a control character that some
  // terminals obey, so both bytes are escaped, as 302 and 233.
  const std::pair<std::string, std::string> cases[] = {
      {"tile.cel", "tile.cel"},
      {"/tmp/art/00-1.cel", "/tmp/art/00-1.cel"},
      {"", "''"},
      {"my tile.cel", "'my tile.cel'"},
      {"a\nb", "'a'$'\\n''b'"},
      {"\x1b[31mred", "$'\\033''[31mred'"},
      {"it's", "'it'\"'\"'s'"},
      {"caf\xc3\xa9.cel", "caf\xc3\xa9.cel"},
      {"bad\xff", "'bad'$'\\377'"},
      {"c1\xc2\x9b", "'c1'$'\\302'$'\\233'"},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(base::quote(name), shown) << name;
}

// An errno of 0 carries no cause, and the C library's text for it is "Success", so a neutral word
// takes its place. Real error numbers keep the system's own wording.
TEST(Failure, NeverReadsSuccess) {
  EXPECT_EQ(base::Failure::system(0).text(), "failed");
  EXPECT_EQ(base::Failure::system(ENOSPC).text(), "No space left on device");
}

}  // namespace
