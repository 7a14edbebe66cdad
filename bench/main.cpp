// The benchmark program: checks that every library draws the same picture
// where their algorithms agree, then times each workload in each library as
// "workload/library". With --check-only it stops after the check.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>

#include "rasterlib/primitives/row_kernels.h"
#include "scene.h"
#include "target.h"

namespace bench {
namespace {

// The name is more than a label: comparable tests it against "limit", so the two spellings must
// stay the same.
struct Library {
  const char* name;
  std::unique_ptr<Target> target;
};

// The order matters to check: where the scene supplies no reference, the first library here that
// can do a workload, and is comparable for it, supplies the picture the others are held to.
std::vector<Library> make_libraries(const Scene& s) {
  std::vector<Library> libs;
  // Each lane width of rasterlib's row kernels that this processor runs.
  libs.push_back({"rasterlib_16", make_rasterlib(s, 16)});
  if (rasterlib::rows::has_lane_width(32)) libs.push_back({"rasterlib_32", make_rasterlib(s, 32)});
  libs.push_back({"allegro", make_allegro(s, false)});
  libs.push_back({"sdl", make_sdl(s, false)});
  libs.push_back({"allegro_rle", make_allegro(s, true)});
  libs.push_back({"sdl_rle", make_sdl(s, true)});
  libs.push_back({"limit", make_limit(s)});
  return libs;
}

bool is_shape(Work w) {
  return w == Work::lines || w == Work::circles || w == Work::ellipses;
}
// Relies on the order of Work: pcx_runs and whatever follows it count as file work.
bool is_file(Work w) {
  return w >= Work::pcx_runs;
}
bool is_masked_put(Work w) {
  return w == Work::put_transparent_scattered || w == Work::put_transparent_shape ||
         w == Work::put_inverted;
}

// Whether a library's picture for w is meant to equal the reference.
bool comparable(Work w, const std::string& lib) {
  // A workload refused here is skipped by check altogether, not even run, though it can still be
  // timed.
  if (w == Work::cel_save || w == Work::rsd_save || w == Work::rsd_load) return false;
  if (lib == "limit") return !is_file(w) && !is_masked_put(w);
  return true;
}

std::size_t differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // The larger size is never 0 here, so pictures of unequal size always count as different.
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// Runs each workload once in every library from the same start and compares
// the pictures. Shapes whose algorithms differ are reported, not failed.
bool check(const Scene& s, std::vector<Library>& libs) {
  bool ok = true;
  for (int i = 0; i < kWorkCount; ++i) {
    const Work w = static_cast<Work>(i);
    // Empty means that no reference is known yet. The workloads below that load a known picture
    // are compared with the scene's own pixels, so even the first library is tested.
    std::vector<std::uint8_t> reference;
    const char* reference_name = "the scene";
    if (w == Work::pcx_runs || w == Work::pcx_noise || w == Work::pcx_mixed) {
      reference = pcx_picture(s, w);
    } else if (w == Work::cel_load) {
      reference = s.cel_pixels;
    }
    for (Library& lib : libs) {
      if (!lib.target->can(w) || !comparable(w, lib.name)) continue;
      lib.target->prepare(w);
      lib.target->run(w);
      std::vector<std::uint8_t> got = lib.target->picture(w);
      // An empty reference is filled by this library's picture, which is then not compared with
      // itself.
      if (reference.empty()) {
        reference = std::move(got);
        reference_name = lib.name;
        continue;
      }
      const std::size_t n = differing(reference, got);
      if (n == 0) continue;
      // A difference in a shape leaves ok alone; check_shapes tests what the algorithms must have
      // in common.
      if (is_shape(w)) {
        std::fprintf(stderr, "check: %s/%s: %zu pixels differ from %s (another algorithm)\n",
                     name_of(w), lib.name, n, reference_name);
      } else {
        std::fprintf(stderr, "check: %s/%s: %zu pixels differ from %s\n", name_of(w), lib.name, n,
                     reference_name);
        ok = false;
      }
    }
  }
  std::fprintf(stderr, "check: pictures: %s\n", ok ? "every library agrees" : "FAILED");
  return ok;
}

// What the line, circle and ellipse algorithms of every library share, where
// their pixels differ: a line holds both its ends and one pixel for each step
// along its longer axis; a circle or an ellipse holds the ends of its axes.
bool check_shapes(const Scene& s, std::vector<Library>& libs) {
  bool ok = true;
  auto fail = [&ok](const Library& lib, Work w, int i) {
    std::fprintf(stderr, "check: %s/%s: shape %d misses what every library draws\n", name_of(w),
                 lib.name, i);
    ok = false;
  };
  // A pixel counts as drawn when it holds 1. The index is not range-checked, so the points asked
  // for must lie inside the picture.
  auto set = [](const std::vector<std::uint8_t>& f, int x, int y) {
    return f[static_cast<std::size_t>(y * kWidth + x)] == 1;
  };
  const int xc = s.centre.x, yc = s.centre.y;
  for (Library& lib : libs) {
    // A library that draws every line needs at least 200 segments in s.lines.
    for (int i = 0; i < 200; ++i) {
      const std::vector<std::uint8_t> f = lib.target->one_shape(Work::lines, i);
      // An empty picture ends this kind of shape for the library without counting as a failure.
      if (f.empty()) break;
      const Segment& l = s.lines[static_cast<std::size_t>(i)];
      // A line from (10, 5) to (14, 7) must have max(4, 2) + 1 = 5 pixels. The count below covers
      // the whole picture, so a stray pixel fails the line just as a gap does.
      const auto steps =
          static_cast<std::ptrdiff_t>(std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1)) + 1);
      if (!set(f, l.x1, l.y1) || !set(f, l.x2, l.y2) ||
          std::count(f.begin(), f.end(), 1) != steps) {
        fail(lib, Work::lines, i);
        // One report for each kind of shape is enough; the library's other kinds are still
        // checked.
        break;
      }
    }
    // Shape numbers start at 0 and radii at 1, so radius r is shape r - 1, which is also the
    // number a failure reports.
    for (int r = 1; r <= s.max_radius; ++r) {
      const std::vector<std::uint8_t> f = lib.target->one_shape(Work::circles, r - 1);
      if (f.empty()) break;
      if (!set(f, xc - r, yc) || !set(f, xc + r, yc) || !set(f, xc, yc - r) ||
          !set(f, xc, yc + r)) {
        fail(lib, Work::circles, r - 1);
        break;
      }
    }
    // The index picks the same pair of axes here as it asks one_shape to draw, so the library must
    // number its ellipses in the order of s.ellipse_axes.
    for (std::size_t i = 0; i < s.ellipse_axes.size(); ++i) {
      const std::vector<std::uint8_t> f =
          lib.target->one_shape(Work::ellipses, static_cast<int>(i));
      if (f.empty()) break;
      const int a = s.ellipse_axes[i].a, b = s.ellipse_axes[i].b;
      if (!set(f, xc - a, yc) || !set(f, xc + a, yc) || !set(f, xc, yc - b) ||
          !set(f, xc, yc + b)) {
        fail(lib, Work::ellipses, static_cast<int>(i));
        break;
      }
    }
  }
  std::fprintf(stderr, "check: shapes: %s\n",
               ok ? "line ends, line lengths and axis ends agree" : "FAILED");
  return ok;
}

void register_all(std::vector<Library>& libs) {
  for (int i = 0; i < kWorkCount; ++i) {
    const Work w = static_cast<Work>(i);
    for (Library& lib : libs) {
      if (!lib.target->can(w)) continue;
      // The lambda keeps this bare pointer while libs keeps ownership, so libs must live until the
      // benchmarks have run.
      Target* t = lib.target.get();
      const std::string name = std::string(name_of(w)) + "/" + lib.name;
      benchmark::RegisterBenchmark(name.c_str(), [t, w](benchmark::State& state) {
        // Preparation stays outside the timed loop and is done again each time the benchmark
        // library calls this function.
        t->prepare(w);
        for (auto _ : state) {
          t->run(w);
          // Makes the compiler treat memory as read and changed, so that it cannot drop the
          // drawing as unused writes.
          benchmark::ClobberMemory();
        }
      })->Unit(benchmark::kMicrosecond);
    }
  }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  bool check_only = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    // This option is handled here and kept out of the arguments passed to benchmark::Initialize.
    if (std::strcmp(argv[i], "--check-only") == 0) {
      check_only = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());

  // Made outside the try block so that remove_files can still use it after an exception.
  bench::Scene scene = bench::make_scene();
  int status = 0;
  try {
    bench::write_files(scene);
    std::vector<bench::Library> libs = bench::make_libraries(scene);
    // Both checks run before either result is tested, so a failure in the pictures does not hide
    // one in the shapes.
    const bool pictures = bench::check(scene, libs);
    const bool shapes = bench::check_shapes(scene, libs);
    if (!pictures || !shapes) {
      status = 1;
    } else if (!check_only) {
      benchmark::Initialize(&count, args.data());
      // Registration has to come before RunSpecifiedBenchmarks, which runs only what is registered
      // by then.
      bench::register_all(libs);
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench: %s\n", e.what());
    status = 1;
  }
  // Reached after success, a failed check or a caught exception alike. By now libs has gone out of
  // scope, so the targets are destroyed before the files are removed.
  bench::remove_files(scene);
  return status;
}
