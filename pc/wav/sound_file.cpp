// Writing the stream into a temporary beside the file, and putting it in
// place at the end of the run.
#include "pc/wav/sound_file.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "base/file_replace.h"
#include "base/quote.h"
#include "formats/wav.h"
#include "pc/devices.h"

namespace pc::wav {
namespace {

// Written out a few seconds at a time.
constexpr std::size_t kBufferBytes = 1 << 18;

// Gathers samples in memory and passes them in blocks to a replacement file. begin must succeed
// before play is used, and run_ending puts the file in place. Once failed_ or finished_ is set,
// both play and run_ending do nothing.
class SoundFile final : public SoundSink {
 public:
  explicit SoundFile(std::string path) : path_(std::move(path)) {}

  bool begin(std::string& why) {
    if (!out_.begin_or_create(path_.c_str())) {
      why = out_.reason();
      return false;
    }
    // The header's sizes are known at the end; its place is kept for it.
    buffer_.assign(formats::kWavHeaderBytes, 0);
    return true;
  }

  void play(const std::int16_t* samples, std::size_t count) override {
    if (failed_ || finished_) return;
    // Two bytes a sample, checked before anything is added, so data_bytes_ never passes the limit.
    if (data_bytes_ + 2 * count > formats::kWavMostDataBytes) {
      fail("the run is longer than a WAV file can hold");
      return;
    }
    formats::append_wav_samples(buffer_, samples, count);
    data_bytes_ += 2 * count;
    if (buffer_.size() >= kBufferBytes) flush();
  }

  void run_ending() override {
    if (failed_ || finished_) return;
    finished_ = true;
    flush();
    // flush signals failure only through failed_, and by then the replacement has been abandoned.
    if (failed_) return;
    const auto header = formats::wav_header(static_cast<std::uint32_t>(kSoundRate), 1,
                                            static_cast<std::uint32_t>(data_bytes_));
    // Writes at offset 0, over the zero bytes begin put there, now that the data size is known.
    if (pwrite(out_.fd(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) {
      fail("cannot write its header");
      return;
    }
    if (!out_.commit()) report(out_.reason());
  }

 private:
  void flush() {
    if (buffer_.empty()) return;
    if (!out_.write_all(buffer_.data(), buffer_.size())) {
      fail(out_.reason());
      return;
    }
    buffer_.clear();
  }

  // Since failed_ stops later work, a failure is reported once.
  void fail(const std::string& why) {
    failed_ = true;
    out_.abandon();
    report(why);
  }

  void report(const std::string& why) const {
    std::fprintf(stderr, "pcemu: could not write the sound file %s: %s\n",
                 base::quote(path_).c_str(), why.c_str());
  }

  std::string path_;
  base::FileReplacement out_;
  std::vector<std::uint8_t> buffer_;
  // Sample bytes accepted so far, including those still in buffer_ but not the header.
  std::uint64_t data_bytes_ = 0;
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<SoundSink> open_sound_file(const char* path, std::string& why) {
  auto file = std::make_unique<SoundFile>(path);
  // The sink is destroyed here; the caller gets only the reason.
  if (!file->begin(why)) return nullptr;
  return file;
}

void provide() {
  provide_sound_file(open_sound_file);
}

}  // namespace pc::wav
