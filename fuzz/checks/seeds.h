// Valid files of every kind and size class, made by the kit's own writers:
// the starting corpus of each fuzz target, and inputs that every check must
// pass.
#pragma once

#include <string>
#include <vector>

#include "fuzz/checks/scratch.h"

namespace fuzzcheck {

struct Seed {
  std::string target;  // the check it feeds, as named in targets()
  std::string name;    // file name within the target's corpus
  Bytes bytes;
};

std::vector<Seed> seed_files();

}  // namespace fuzzcheck
