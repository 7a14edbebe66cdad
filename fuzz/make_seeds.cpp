// make_seeds DIR: writes the seed corpora, DIR/<target>/<file>, one folder
// per fuzz target.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "fuzz/checks/seeds.h"

// Stores each generated seed under its target's folder, replacing a file of the same name and
// leaving other files there alone. A missing argument gives status 2; the first failed write gives
// status 1 and keeps the seeds already written.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: make_seeds DIR\n";
    return 2;
  }
  const std::filesystem::path root = argv[1];
  for (const fuzzcheck::Seed& seed : fuzzcheck::seed_files()) {
    std::filesystem::create_directories(root / seed.target);
    std::ofstream out(root / seed.target / seed.name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(seed.bytes.data()),
              static_cast<std::streamsize>(seed.bytes.size()));
    if (!out) {
      std::cerr << "make_seeds: cannot write " << (root / seed.target / seed.name) << "\n";
      return 1;
    }
  }
  return 0;
}
