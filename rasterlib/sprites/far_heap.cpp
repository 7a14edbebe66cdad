// The far heap: the run time's allocator, with an optional byte limit so that
// a refusal can be provoked on a machine that never runs out of memory.
#include <cstdlib>
#include <limits>

#include "rasterlib/rasterlib.h"

namespace rasterlib::far_heap {
namespace {

// Each block carries its size in front, so that release can give the bytes
// back to the limit's account.
constexpr std::size_t kPrefix = alignof(std::max_align_t);

std::size_t limit = std::numeric_limits<std::size_t>::max();
std::size_t in_use = 0;

}  // namespace

void* obtain(std::size_t bytes) {
  // A limit lowered below what is already in use refuses everything, rather
  // than wrapping round to no limit at all.
  if (in_use > limit || bytes > limit - in_use) return nullptr;
  if (bytes > std::numeric_limits<std::size_t>::max() - kPrefix) return nullptr;
  void* raw = std::malloc(kPrefix + bytes);
  if (raw == nullptr) return nullptr;
  *static_cast<std::size_t*>(raw) = bytes;
  in_use += bytes;
  return static_cast<char*>(raw) + kPrefix;
}

void release(void* block) {
  if (block == nullptr) return;
  void* raw = static_cast<char*>(block) - kPrefix;
  in_use -= *static_cast<std::size_t*>(raw);
  std::free(raw);
}

void set_limit(std::size_t bytes) {
  limit = bytes;
}

void remove_limit() {
  limit = std::numeric_limits<std::size_t>::max();
}

std::size_t bytes_in_use() {
  return in_use;
}

}  // namespace rasterlib::far_heap
