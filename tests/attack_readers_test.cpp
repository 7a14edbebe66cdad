// Attacks on the picture readers: headers that claim much, followed by an
// endless supply of zeros through a pipe or a sparse file, and small files
// whose pictures would cost far more than their bytes. Each run is made in
// a child held to 512 MB of address space, so a reader that takes memory for
// what a header claims, rather than for what its format can need, fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/attacks.h"
#include "support/files.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

using namespace testsupport;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr std::uint64_t kMemoryLimit = 512ull << 20;
// More than any bound a reader may put on these headers, and far more than
// the memory the run is given.
constexpr std::uint64_t kZeros = 3ull << 30;

void put_le16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put_le32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// A PNG signature and header chunk of an RGB and alpha picture, 16 bits a
// sample: the most bytes a pixel of any PNG takes.
Bytes png_header(std::uint32_t width, std::uint32_t height) {
  Bytes b = png_header_only(width, height);
  b[24] = 16;
  b[25] = 6;
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, b.data() + 12, 17));
  for (int k = 0; k < 4; ++k) b[29 + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
  return b;
}

// A BMP file header and 40-byte info header.
Bytes bmp_header(unsigned bits, std::uint32_t pixel_offset) {
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  put_le32(b, 10, pixel_offset);
  put_le32(b, 14, 40);
  put_le32(b, 18, 1);
  put_le32(b, 22, 1);
  put_le16(b, 26, 1);
  put_le16(b, 28, bits);
  return b;
}

// A 128-byte PCX header of 8 bits in one plane, run-length encoded.
Bytes pcx_header(unsigned width, unsigned height, unsigned bytes_per_line) {
  Bytes b(128, 0);
  b[0] = 0x0A;
  b[1] = 5;
  b[2] = 1;
  b[3] = 8;
  put_le16(b, 8, width - 1);
  put_le16(b, 10, height - 1);
  b[65] = 1;
  put_le16(b, 66, bytes_per_line);
  return b;
}

// A whole 100 x 50 PCX of zeros, its palette at the end.
Bytes small_pcx() {
  Bytes b = pcx_header(100, 50, 100);
  for (int y = 0; y < 50; ++y) b.insert(b.end(), {0xC0 | 63, 0, 0xC0 | 37, 0});
  b.push_back(0x0C);
  b.resize(b.size() + 768, 0);
  return b;
}

// A GIF of a two-colour screen holding one image, whose data is a clear
// code, one pixel and the end code; then `padding` zeros.
Bytes gif_file(unsigned screen_w, unsigned screen_h, unsigned image_w, unsigned image_h,
               std::size_t padding) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  put_le16(b, 6, screen_w);
  put_le16(b, 8, screen_h);
  Bytes image = {0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  put_le16(image, 5, image_w);
  put_le16(image, 7, image_h);
  b.insert(b.end(), image.begin(), image.end());
  // Codes of 3 bits from the lowest: clear (4), pixel 0, end (5).
  const unsigned codes = 4 | 0 << 3 | 5 << 6;
  b.insert(b.end(), {2, 2, static_cast<std::uint8_t>(codes), static_cast<std::uint8_t>(codes >> 8),
                     0, 0x3B});
  b.resize(b.size() + padding, 0);
  return b;
}

struct Outcome {
  int status = -1;  // the exit status, or -1 when a signal ended the run
  std::string err;
};

// Runs the converter with `args`, its standard input `input_fd` (or none),
// in a child given kMemoryLimit of address space (unless the build's
// address sanitizer needs more) and 120 seconds of processor time.
Outcome run_bounded(const TempDir& dir, const std::vector<std::string>& args, int input_fd) {
  const std::string err_file = dir / "stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    if (input_fd >= 0) dup2(input_fd, STDIN_FILENO);
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    if (!kAddressSanitizer) {
      const rlimit memory{kMemoryLimit, kMemoryLimit};
      setrlimit(RLIMIT_AS, &memory);
    }
    const rlimit cpu{120, 120};
    setrlimit(RLIMIT_CPU, &cpu);
    std::vector<char*> argv{const_cast<char*>(CELCONV_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  const int wait_status = wait_for(pid);
  Outcome o;
  if (WIFEXITED(wait_status)) o.status = WEXITSTATUS(wait_status);
  const Bytes err = read_bytes(err_file);
  o.err.assign(err.begin(), err.end());
  std::remove(err_file.c_str());
  return o;
}

// `head` and then kZeros zero bytes, written into a pipe by a process of
// its own until the reader stops reading.
Outcome through_pipe(const TempDir& dir, const Bytes& head, std::vector<std::string> args) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    close(ends[0]);
    signal(SIGPIPE, SIG_IGN);
    bool ok = write(ends[1], head.data(), head.size()) == static_cast<ssize_t>(head.size());
    const std::vector<char> zeros(1 << 20, 0);
    for (std::uint64_t sent = 0; ok && sent < kZeros; sent += zeros.size()) {
      ok = write(ends[1], zeros.data(), zeros.size()) == static_cast<ssize_t>(zeros.size());
    }
    _exit(0);
  }
  close(ends[1]);
  for (std::string& a : args) {
    if (a == "IN") a = "/dev/stdin";
  }
  const Outcome o = run_bounded(dir, args, ends[0]);
  close(ends[0]);
  wait_for(writer);
  return o;
}

// `head` at the start of a sparse file of kZeros bytes.
Outcome through_sparse_file(const TempDir& dir, const Bytes& head, std::vector<std::string> args) {
  const std::string name = dir / "sparse";
  write_bytes(name, head);
  const int fd = open(name.c_str(), O_WRONLY);
  EXPECT_EQ(ftruncate(fd, static_cast<off_t>(head.size() + kZeros)), 0);
  close(fd);
  for (std::string& a : args) {
    if (a == "IN") a = name;
  }
  const Outcome o = run_bounded(dir, args, -1);
  std::remove(name.c_str());
  return o;
}

// The head through a pipe and in a sparse file, for conversion and for
// info: refused each time with `message`, within the memory given, and
// with nothing written.
void refused_from_header(const TempDir& dir, const Bytes& head, const std::string& extra_option,
                         const std::string& message) {
  for (const char* command : {"png-to-cel", "info"}) {
    std::vector<std::string> args = {command};
    if (!extra_option.empty()) args.insert(args.end(), {extra_option, "1"});
    args.push_back("IN");
    if (std::string(command) == "png-to-cel") args.push_back(dir / "out.cel");
    for (auto via : {through_pipe, through_sparse_file}) {
      const Outcome o = via(dir, head, args);
      EXPECT_EQ(o.status, 1) << command << ": " << o.err;
      EXPECT_NE(o.err.find(message), std::string::npos) << command << ": " << o.err;
      EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
    }
  }
}

// A PNG header of 65535 x 65535 is judged against the limit from the
// shortest file that could hold it, not read to what such a picture needs.
void png_claim_past_the_limit(const TempDir& dir) {
  refused_from_header(dir, png_header(65535, 65535), "",
                      "a PNG picture of 4294836225 pixels; celconv reads at most 178956970 "
                      "(--max-pixels N sets the limit)");
}

// A depth no BMP has, and pixels 4 GiB in: refused from the header,
// whatever the limit.
void bmp_impossible_depth(const TempDir& dir) {
  refused_from_header(dir, bmp_header(65535, 0xFFFFFFFF), "--max-pixels",
                      "a BMP of 65535 bits a pixel is not read");
}

void bmp_pixels_past_any_header(const TempDir& dir) {
  refused_from_header(dir, bmp_header(8, 0xFFFFFFFF), "--max-pixels",
                      "a BMP whose pixels begin at offset 4294967295");
}

// A picture 1 pixel wide whose every line takes 32,000 bytes.
void pcx_lines_far_longer_than_the_width(const TempDir& dir) {
  refused_from_header(dir, pcx_header(1, 65536, 32000), "",
                      "the PCX header gives 32000 bytes a line, far more than 1 pixels of 8 "
                      "bit(s) need (1)");
}

// Small files whose pictures cost far more than their bytes, and limits that
// every reader keeps: each refused before any pixel is decoded.
void costly_small_files(const TempDir& dir) {
  struct Case {
    const char* name;
    Bytes file;
    std::vector<std::string> options;
    std::string message;
  };
  const std::string in = dir / "in";
  const Case cases[] = {
      {"GIF image far larger than its screen",
       gif_file(1, 1, 10000, 10000, 3 << 20),
       {},
       "damaged GIF: an image of 10000 x 10000 on a screen of 1 x 1"},
      {"GIF image past the limit on a screen within it",
       gif_file(1, 1, 65535, 65535, 3 << 20),
       {"--max-pixels", "1"},
       "a GIF picture of 4294836225 pixels; celconv reads at most 1"},
      {"GIF screen no image of the file could fill",
       gif_file(13000, 13000, 1, 1, 20000),
       {},
       "damaged GIF: a 13000 x 13000 picture needs more data than the file holds"},
      {"PCX past the limit",
       small_pcx(),
       {"--max-pixels", "4999"},
       "a PCX picture of 5000 pixels; celconv reads at most 4999"},
  };
  for (const Case& c : cases) {
    write_bytes(in, c.file);
    for (const char* command : {"png-to-cel", "info"}) {
      std::vector<std::string> args = {command};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.push_back(in);
      if (std::string(command) == "png-to-cel") args.push_back(dir / "out.cel");
      const Outcome o = run_bounded(dir, args, -1);
      EXPECT_EQ(o.status, 1) << c.name << ", " << command << ": " << o.err;
      EXPECT_NE(o.err.find(c.message), std::string::npos)
          << c.name << ", " << command << ": " << o.err;
      EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"in"}) << c.name;
    }
  }
  // Within the limit the same PCX is read, by both.
  write_bytes(in, small_pcx());
  for (const char* command : {"png-to-cel", "info"}) {
    std::vector<std::string> args = {command, "--max-pixels", "5000", in};
    if (std::string(command) == "png-to-cel") args.push_back(dir / "out.cel");
    const Outcome o = run_bounded(dir, args, -1);
    EXPECT_EQ(o.status, 0) << command << ": " << o.err;
  }
}

const Attack kReaderAttacks[] = {
    {"PngClaimPastTheLimitThroughPipeAndSparseFile", false, png_claim_past_the_limit},
    {"BmpOfImpossibleDepthThroughPipeAndSparseFile", false, bmp_impossible_depth},
    {"BmpPixelsPastAnyHeaderThroughPipeAndSparseFile", false, bmp_pixels_past_any_header},
    {"PcxLinesFarLongerThanTheWidth", false, pcx_lines_far_longer_than_the_width},
    {"SmallFilesCostingFarMoreThanTheirBytes", false, costly_small_files},
};

INSTANTIATE_TEST_SUITE_P(ReaderAttacks, AttackTest, ::testing::ValuesIn(kReaderAttacks),
                         attack_name);

}  // namespace
