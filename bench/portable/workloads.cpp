// rasterkit_workloads: the library's workloads of the benchmark suite timed
// without Google Benchmark, so that the same program builds natively and for
// WebAssembly and the two can be held side by side (bench/web_ratio.py).
//
//   rasterkit_workloads [--batches N] [--batch-ms MS] [--filter TEXT] [--lanes 16|32]
//
// --lanes holds the row kernels to lanes of that many bytes; without it they
// are the widest this processor has, as the library picks them.
// For each workload: the picture it leaves, as a checksum, and the fastest
// batch's time per run, one line each: "workload checksum nanoseconds".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "bench/scene.h"
#include "bench/target.h"
#include "rasterlib/primitives/row_kernels.h"

namespace {

double now_ns() {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
}

// FNV-1a of the picture: equal pictures in both builds, equal sums.
std::uint32_t checksum(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t h = 2166136261u;
  for (std::uint8_t b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

// The time of one run: runs in batches long enough for the clock, the
// fastest of `batches`.
double time_per_run(bench::Target& t, bench::Work w, int batches, double batch_ns) {
  t.prepare(w);
  long reps = 1;
  for (;;) {
    const double start = now_ns();
    for (long i = 0; i < reps; ++i) t.run(w);
    const double took = now_ns() - start;
    if (took >= batch_ns / 4) {
      reps = static_cast<long>(reps * batch_ns / took) + 1;
      break;
    }
    reps *= 4;
  }
  double best = 0;
  for (int b = 0; b < batches; ++b) {
    const double start = now_ns();
    for (long i = 0; i < reps; ++i) t.run(w);
    const double per_run = (now_ns() - start) / static_cast<double>(reps);
    if (b == 0 || per_run < best) best = per_run;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int batches = 7;
  double batch_ms = 40;
  std::string filter;
  int lanes = 0;
  for (int i = 1; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    if (std::strcmp(argv[i], "--batches") == 0 && has_value) {
      batches = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--batch-ms") == 0 && has_value) {
      batch_ms = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--filter") == 0 && has_value) {
      filter = argv[++i];
    } else if (std::strcmp(argv[i], "--lanes") == 0 && has_value) {
      lanes = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: rasterkit_workloads [--batches N] [--batch-ms MS] [--filter TEXT] "
                   "[--lanes 16|32]\n");
      return 2;
    }
  }
  if (batches < 1) batches = 1;
  if (lanes == 0) lanes = rasterlib::rows::has_lane_width(32) ? 32 : 16;
  if (!rasterlib::rows::has_lane_width(lanes)) {
    std::fprintf(stderr, "rasterkit_workloads: no row kernels of %d-byte lanes here\n", lanes);
    return 2;
  }

  try {
    bench::Scene scene = bench::make_scene();
    bench::write_files(scene);
    auto lib = bench::make_rasterlib(scene, lanes);
    for (int i = 0; i < bench::kWorkCount; ++i) {
      const auto w = static_cast<bench::Work>(i);
      const std::string name = bench::name_of(w);
      if (!filter.empty() && name.find(filter) == std::string::npos) continue;
      lib->prepare(w);
      lib->run(w);
      const std::uint32_t sum = checksum(lib->picture(w));
      const double ns = time_per_run(*lib, w, batches, batch_ms * 1e6);
      std::printf("%s %08x %.1f\n", name.c_str(), sum, ns);
      std::fflush(stdout);
    }
    bench::remove_files(scene);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rasterkit_workloads: %s\n", e.what());
    return 1;
  }
  return 0;
}
