/*
 * Sends a list of byte pieces to a named output by one of two routes. write_whole looks the name
 * up with locate, then hands a new name, regular file or folder to FileReplacement; anything else
 * is opened by open_in_place and written piece by piece. Only an entry swapped between lookup and
 * open starts another round.
 */
#include "base/write_whole.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_replace.h"
#include "base/write_fully.h"

namespace base {
namespace {

// How often the name may turn into something else between the walk and the
// open before the writer gives up.
constexpr int kRounds = 10;

bool write_pieces(int fd, std::initializer_list<std::span<const std::uint8_t>> pieces,
                  Failure& why) {
  for (std::span<const std::uint8_t> piece : pieces) {
    if (!write_fully(fd, piece.data(), piece.size(), why)) return false;
  }
  return true;
}

bool replace(const char* name, std::initializer_list<std::span<const std::uint8_t>> pieces,
             Failure& why) {
  FileReplacement out;
  bool ok = out.begin(name, Target::kExistingOrNew);
  for (auto i = pieces.begin(); ok && i != pieces.end(); ++i) {
    ok = i->empty() || out.write_all(i->data(), i->size());
  }
  // The first failure ends the loop, so commit runs only once every piece was taken.
  ok = ok && out.commit();
  if (!ok) why = out.failure();
  return ok;
}

}  // namespace

int open_in_place(const Located& where, Failure& why) {
  if (!may_follow(where.dir_fd, where.st)) {
    why = Failure::of(Refusal::kOthersFifo);
    return -1;
  }
  // Without waiting for a FIFO's reader: none there is ENXIO, at once.
  const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // A pathless target is reached through a /proc link, which O_NOFOLLOW would refuse with ELOOP.
  const int fd =
      openat(where.dir_fd, where.entry.c_str(), where.to_pathless ? flags : flags | O_NOFOLLOW);
  if (fd < 0) {
    why = errno == ELOOP ? Failure::of(Refusal::kLink) : Failure::system(errno);
    return -1;
  }
  struct stat st;
  // The type test also catches a new file that reuses the old inode number.
  if (fstat(fd, &st) != 0 || st.st_dev != where.st.st_dev || st.st_ino != where.st.st_ino ||
      S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
    close(fd);
    why = Failure::of(Refusal::kReplacedMeanwhile);
    return -1;
  }
  // Left on, O_NONBLOCK would make a full pipe fail with EAGAIN, which write_fully reports as an
  // error.
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    // Taken before close, which may change errno.
    why = Failure::system(errno);
    close(fd);
    return -1;
  }
  return fd;
}

bool write_whole(const char* name, std::initializer_list<std::span<const std::uint8_t>> pieces,
                 Failure& why) {
  for (int round = 0; round < kRounds; ++round) {
    Located where;
    if (!locate(name, true, where, why)) return false;
    const bool other = where.exists && !S_ISREG(where.st.st_mode) && !S_ISDIR(where.st.st_mode);
    if (!other) {
      close(where.dir_fd);
      return replace(name, pieces, why);
    }
    const int fd = open_in_place(where, why);
    close(where.dir_fd);
    if (fd < 0) {
      if (why.refusal == Refusal::kReplacedMeanwhile) continue;
      return false;
    }
    bool ok = write_pieces(fd, pieces, why);
    // An error from write_pieces is kept over one from close.
    if (close(fd) != 0 && ok) {
      why = Failure::system(errno);
      ok = false;
    }
    return ok;
  }
  why = Failure::of(Refusal::kReplacedMeanwhile);
  return false;
}

}  // namespace base
