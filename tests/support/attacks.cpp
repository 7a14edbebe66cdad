// The attack tests' shared fixtures (attacks.h).
#include "support/attacks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/cel_bytes.h"

namespace testsupport {

namespace fs = std::filesystem;

void PrintTo(const Attack& a, std::ostream* os) {
  *os << a.name;
}

std::string attack_name(const ::testing::TestParamInfo<Attack>& info) {
  return std::string(info.param.name);
}

Bytes six_bit_palette(unsigned seed) {
  Bytes p = byte_pattern(768, seed);
  for (std::uint8_t& level : p) level &= 0x3F;
  return p;
}

Bytes tile(std::uint16_t n, unsigned seed) {
  return cel_bytes(n, n, six_bit_palette(seed), byte_pattern(std::size_t{n} * n, seed + 1));
}

// An RSD of `sizes` (width, height) sprites, pixels a pattern.
Bytes rsd_bytes(const std::vector<std::pair<unsigned, unsigned>>& sizes) {
  Bytes b = {'S', 'A', 'V', 'E', 't', 'h', 'e', 'B', '5', '2', 's', 0};
  b.push_back(static_cast<std::uint8_t>(sizes.size()));
  b.push_back(static_cast<std::uint8_t>(sizes.size() >> 8));
  for (auto [w, h] : sizes) {
    b.push_back(static_cast<std::uint8_t>(h));
    b.push_back(static_cast<std::uint8_t>(w));
    const Bytes pixels = byte_pattern(std::size_t{w} * h, w + h);
    b.insert(b.end(), pixels.begin(), pixels.end());
  }
  return b;
}

RunResult run(const char* program, const std::vector<std::string>& args, RunOptions o) {
  o.capture_stderr = true;
  if (o.timeout_seconds == 0) o.timeout_seconds = 60;
  return run_tool(program, args, o);
}

RunOptions as_other_user() {
  RunOptions o;
  o.unprivileged = true;
  return o;
}

FileState state_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return {S_ISREG(st.st_mode) ? read_bytes(path) : Bytes{}, st.st_mode, st.st_uid};
}

// A root-only file outside the folders the attacker can write.
std::string make_victim(const TempDir& dir) {
  const std::string victim = dir / "private/victim";
  fs::create_directory(dir / "private");
  write_bytes(victim, Bytes{'k', 'e', 'e', 'p'});
  chmod(victim.c_str(), 0600);
  return victim;
}

// A symbolic link owned by the unprivileged user.
void plant_link(const std::string& to, const std::string& at) {
  fs::create_symlink(to, at);
  const auto user = unprivileged_user();
  ASSERT_TRUE(user);
  ASSERT_EQ(lchown(at.c_str(), user->uid, user->gid), 0);
}

std::string sticky_folder(const TempDir& dir) {
  fs::permissions(dir.path(), fs::perms(0755));
  const std::string sticky = dir / "sticky";
  fs::create_directory(sticky);
  fs::permissions(sticky, fs::perms(01777));
  return sticky;
}

// Starts `argv` with standard output and error thrown away; returns its pid.
pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// Runs `body` in a forked child; its result is the child's exit status.
int in_child(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  return wait_for(pid);
}

// A 1-bit grey PNG of width x height, every pixel black: deflate squeezes
// it to a few bytes per row, so its file is tiny whatever its size.
void write_bomb(const std::string& path, png_uint_32 width, png_uint_32 height) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row((width + 7) / 8, 0);
  for (png_uint_32 y = 0; y < height; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// The first 33 bytes of a PNG: signature and a header chunk claiming an
// RGB picture of width x height, with nothing after it.
Bytes png_header_only(std::uint32_t width, std::uint32_t height) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  b.insert(b.end(), {8, 2, 0, 0, 0});
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, b.data() + 12, 17));
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(crc >> shift));
  return b;
}

}  // namespace testsupport
