// The converter's reader on any file, and every converter command on it.
//
// celconv_reads: the input is read by celconv::read_input as a regular file,
// through a pipe followed by a mebibyte of zeros, and at the start of a
// sparse file with 64 MiB of hole after it. Each read keeps exactly the
// first bytes of what it was given, as many as formats::read_bound allows
// for the input's first bytes, says "longer" exactly when more followed,
// and never holds a buffer larger than that bound: what a header claims
// costs no memory before the bytes come, and no more than the bound after.
//
// celconv_commands: every command of `celconv --help` is run on the input
// as its file (or as the one picture of a folder), with a low --max-pixels.
// Each ends with status 0, or 1 and one "celconv: " line and nothing left
// behind; none changes its input.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "formats/read_bound.h"
#include "fuzz/checks/checks.h"
#include "fuzz/checks/scratch.h"
#include "fuzz/checks/stream_redirect.h"
#include "tools/convert/celconv.h"
#include "tools/convert/input_file.h"

namespace fuzzcheck {
namespace {

// Low enough that every bound is a few tens of megabytes at most.
constexpr std::uint64_t kMaxPixels = 1 << 16;
constexpr std::size_t kPipedZeros = 1 << 20;
constexpr off_t kHole = off_t{64} << 20;

// What read_input made of `given` (the whole input as the reader saw it).
std::string check_read(const char* how, const celconv::Input& in, const Bytes& given) {
  const Bytes head(given.begin(), given.begin() + std::min(given.size(), formats::kBoundHeadBytes));
  const std::size_t bound = formats::read_bound(head, kMaxPixels).bytes;
  const std::size_t kept = std::min(given.size(), bound);
  if (in.bytes.size() != kept) {
    return std::string(how) + ": kept " + std::to_string(in.bytes.size()) + " bytes, not " +
           std::to_string(kept);
  }
  if (!std::equal(in.bytes.begin(), in.bytes.end(), given.begin())) {
    return std::string(how) + ": kept other bytes than it was given";
  }
  if (in.longer != (given.size() > bound)) return std::string(how) + ": wrong about the rest";
  if (in.bytes.capacity() > std::max(bound, formats::kBoundHeadBytes)) {
    return std::string(how) + ": took room for " + std::to_string(in.bytes.capacity()) +
           " bytes, past its bound of " + std::to_string(bound);
  }
  return {};
}

// read_input on `name`; nothing when it refused the input (a CEL over the
// limit is read on, as info reads it, so that refusals are read errors only).
std::optional<celconv::Input> read_or_nothing(const std::string& name) {
  try {
    return celconv::read_input(name, kMaxPixels, true);
  } catch (const celconv::Failure&) {
    return std::nullopt;
  }
}

std::string celconv_reads_of(Input file) {
  Scratch& dir = Scratch::fresh();
  const Bytes whole(file.begin(), file.end());
  // The most any of the three reads may keep, so that what they were given
  // is compared one byte past it.
  const std::size_t bound = std::size_t{64} << 20;

  const std::string plain = dir.put("in", file);
  if (const auto in = read_or_nothing(plain)) {
    if (auto e = check_read("a file", *in, whole); !e.empty()) return e;
  } else {
    return "a regular file could not be read";
  }

  // The writer's last write may find the reader gone.
  signal(SIGPIPE, SIG_IGN);
  int ends[2];
  if (pipe(ends) != 0) return {};
  std::thread writer([&] {
    Bytes all = whole;
    all.resize(whole.size() + kPipedZeros, 0);
    for (std::size_t at = 0; at < all.size();) {
      const ssize_t n = write(ends[1], all.data() + at, all.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    close(ends[1]);
  });
  const auto piped = read_or_nothing("/dev/fd/" + std::to_string(ends[0]));
  close(ends[0]);  // the writer's next write fails once the reader is done
  writer.join();
  if (!piped) return "a pipe could not be read";
  Bytes given = whole;
  given.resize(std::min(whole.size() + kPipedZeros, bound + 1), 0);
  if (auto e = check_read("a pipe", *piped, given); !e.empty()) return e;

  const std::string sparse = dir.put("sparse", file);
  if (truncate(sparse.c_str(), static_cast<off_t>(file.size()) + kHole) != 0) return {};
  const auto holed = read_or_nothing(sparse);
  if (!holed) return "a sparse file could not be read";
  // What the reader was given, as far as one byte past the bound.
  given.assign(whole.begin(), whole.end());
  given.resize(std::min(whole.size() + static_cast<std::size_t>(kHole), bound + 1), 0);
  return check_read("a sparse file", *holed, given);
}

struct Run {
  int status;
  std::string out, err;
};

Run run(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  StreamRedirect out(stdout);
  StreamRedirect err(stderr);
  const int status = celconv::run_celconv(argv, stdout, stderr);
  return {status, out.text(), err.text()};
}

struct Command {
  std::string name;
  std::vector<std::string> operands;
};

// The commands and their operands as the help lists them: "  name OPERANDS  what".
const std::vector<Command>& commands() {
  static const std::vector<Command> listed = [] {
    std::vector<Command> found;
    std::istringstream lines(run({"--help"}).out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("Options:", 0) == 0) break;
      if (line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] == ' ') continue;
      const std::size_t gap = line.find("  ", 2);
      std::istringstream words(line.substr(2, gap - 2));
      Command c;
      words >> c.name;
      for (std::string w; words >> w;) c.operands.push_back(w);
      found.push_back(c);
    }
    return found;
  }();
  return listed;
}

void write_file(const std::string& name, Input bytes) {
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// IN.cel becomes in.cel holding the input; DIR as the first operand a
// folder holding it as 000.cel; outputs are named in the scratch folder.
std::vector<std::string> arguments(const Command& c, Scratch& dir, Input file) {
  std::vector<std::string> args = {c.name, "--max-pixels", std::to_string(kMaxPixels)};
  for (std::size_t k = 0; k < c.operands.size(); ++k) {
    const std::string& o = c.operands[k];
    std::string lower = o;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    if (o == "DIR" && k == 0) {
      mkdir(dir.path("set").c_str(), 0755);
      args.push_back(dir.path("set"));
      write_file(dir.path("set") + "/000.cel", file);
    } else if (o == "DIR") {
      args.push_back(dir.path("outset"));
    } else if (k == 0) {
      args.push_back(dir.put(lower.c_str(), file));
    } else {
      args.push_back(dir.path(lower.c_str()));
    }
  }
  return args;
}

// The scratch folder is emptied of files, not of folders: the ones a
// command is given or makes go when it is done.
struct RemoveFolders {
  Scratch& dir;
  ~RemoveFolders() {
    std::filesystem::remove_all(dir.path("set"));
    std::filesystem::remove_all(dir.path("outset"));
  }
};

std::string celconv_commands_of(Input file) {
  if (commands().empty()) return "celconv --help lists no commands";
  for (const Command& c : commands()) {
    Scratch& dir = Scratch::fresh();
    const RemoveFolders folders{dir};
    const std::vector<std::string> args = arguments(c, dir, file);
    const std::vector<std::string> before = dir.listing();
    const Run r = run(args);
    if (r.status == 0) continue;
    if (r.status != 1) return c.name + " ended with status " + std::to_string(r.status);
    if (r.err.rfind("celconv: ", 0) != 0 || r.err.back() != '\n') {
      return c.name + " failed without its message: \"" + r.err + "\"";
    }
    if (dir.listing() != before) return "a failed " + c.name + " left a file behind";
    if (!std::ranges::equal(read_all(args[3]), file) && c.operands[0] != "DIR") {
      return c.name + " changed its input";
    }
  }
  return {};
}

}  // namespace

std::string celconv_reads(Input file) {
  return celconv_reads_of(file);
}

std::string celconv_commands(Input file) {
  return celconv_commands_of(file);
}

}  // namespace fuzzcheck
