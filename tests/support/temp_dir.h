// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <string>

namespace testsupport {

class TempDir {
 public:
  TempDir();  // private (0700), under the system's temporary directory
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path()/relative
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  // Lets every user create, rename and remove files in it, as an
  // unprivileged child must be able to for a refusal to mean anything.
  void open_to_all() const;

 private:
  std::string path_;
};

}  // namespace testsupport
