// The limit: the same bytes moved by the C library's memset and memcpy, with
// every address worked out in the simplest way and no argument handling. A
// workload made of runs or rows makes one call per run or row, its length a
// value known only at run time, as a drawing routine receives it; a whole
// frame is one call. Files are read or written whole with stdio.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "target.h"

namespace bench {
namespace {

class Limit final : public Target {
 public:
  explicit Limit(const Scene& s) : s_(s) {
    // As large as the largest file: a buffer much larger than needed comes
    // from its own mapping, into which the kernel copies at half the speed.
    std::size_t largest = 0;
    for (const auto& [path, bytes] : s.files.bytes) largest = std::max(largest, bytes);
    file_.resize(largest);
  }

  bool can(Work w) const override {
    switch (w) {
      case Work::lines:
      case Work::circles:
      case Work::ellipses:
      case Work::boxes:
        return false;
      default:
        return true;
    }
  }

  void prepare(Work) override {
    std::memcpy(frame_, s_.background.data(), kFrameBytes);
    std::memcpy(screen_, s_.screen_picture.data(), kFrameBytes);
    std::memset(grabbed_, 0, sizeof grabbed_);
  }

  void run(Work w) override {
    const std::uint8_t c = s_.fill_colour;
    switch (w) {
      case Work::fill_screen:
      case Work::vruns:
        // Full-height columns cover the whole frame too.
        std::memset(frame_, c, kFrameBytes);
        break;
      case Work::hruns:
        for (int y = 0; y < kHeight; ++y) std::memset(frame_ + y * kWidth, c, width_);
        break;
      case Work::clear_screen:
        std::memset(frame_, 0, kFrameBytes);
        break;
      case Work::fill_16x16: {
        unsigned k = 0;
        for (Point p : s_.small_fills) {
          std::uint8_t* d = frame_ + p.y * kWidth + p.x;
          for (std::size_t i = 0; i < small_; ++i, d += kWidth) {
            std::memset(d, static_cast<int>(k & 255), small_);
          }
          ++k;
        }
        break;
      }
      case Work::copy_to_screen:
        std::memcpy(screen_, frame_, kFrameBytes);
        break;
      case Work::copy_from_screen:
        std::memcpy(frame_, screen_, kFrameBytes);
        break;
      case Work::put_opaque:
        put_all(s_.opaque_block.data());
        break;
      case Work::put_transparent_scattered:
        put_all(s_.scattered_block.data());
        break;
      case Work::put_transparent_shape:
        put_all(s_.shape_block.data());
        break;
      case Work::put_inverted:
        put_all(s_.opaque_block.data());
        break;
      case Work::grab:
        for (Point p : s_.block_spots) {
          const std::uint8_t* src = frame_ + p.y * kWidth + p.x;
          std::uint8_t* dst = grabbed_;
          for (std::size_t i = 0; i < side_; ++i, src += kWidth, dst += side_)
            std::memcpy(dst, src, side_);
        }
        break;
      case Work::pcx_runs:
      case Work::pcx_noise:
      case Work::pcx_mixed:
        read_whole(pcx_path(s_, w));
        break;
      case Work::cel_load:
        read_whole(s_.files.cel);
        break;
      case Work::rsd_load:
        read_whole(s_.files.rsd);
        break;
      case Work::cel_save:
        write_whole(s_.files.cel_out, s_.files.bytes.at(s_.files.cel));
        break;
      case Work::rsd_save:
        write_whole(s_.files.rsd_out, s_.files.bytes.at(s_.files.rsd));
        break;
      default:
        break;
    }
  }

  std::vector<std::uint8_t> one_shape(Work, int) override { return {}; }

  std::vector<std::uint8_t> picture(Work w) const override {
    if (w == Work::copy_to_screen) return {screen_, screen_ + kFrameBytes};
    if (w == Work::grab) return {grabbed_, grabbed_ + kBlockBytes};
    return {frame_, frame_ + kFrameBytes};
  }

 private:
  void put_all(const std::uint8_t* block) {
    for (Point p : s_.block_spots) {
      const std::uint8_t* src = block;
      std::uint8_t* dst = frame_ + p.y * kWidth + p.x;
      for (std::size_t i = 0; i < side_; ++i, src += side_, dst += kWidth)
        std::memcpy(dst, src, side_);
    }
  }

  // One fread of exactly the file's length, as a reader that knows the
  // length would do.
  void read_whole(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return;
    std::fread(file_.data(), 1, s_.files.bytes.at(path), f);
    std::fclose(f);
  }

  void write_whole(const std::string& path, std::size_t bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(file_.data(), 1, bytes, f);
    std::fclose(f);
  }

  const Scene& s_;
  // Lengths read from the object, so that the compiler cannot fold them
  // into inline stores.
  std::size_t width_ = kWidth;
  std::size_t small_ = 16;
  std::size_t side_ = kBlockSide;
  alignas(64) std::uint8_t frame_[kFrameBytes];
  alignas(64) std::uint8_t screen_[kFrameBytes];
  alignas(64) std::uint8_t grabbed_[kBlockBytes];
  std::vector<std::uint8_t> file_;
};

}  // namespace

std::unique_ptr<Target> make_limit(const Scene& scene) {
  return std::make_unique<Limit>(scene);
}

}  // namespace bench
