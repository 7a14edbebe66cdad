// FileBatch: many files of one folder replaced together, as the tools
// replace a sprite set's numbered files (base/file_set.h): the folder holds
// the old files or all the new ones, whatever ends the run, and the file
// system is synced once for the whole batch rather than once a file.
#include "python/src/batch.h"

#include <pybind11/pybind11.h>

#include <cerrno>
#include <memory>
#include <string>

#include "base/file_set.h"
#include "python/src/borrowed_bytes.h"
#include "python/src/errors.h"
#include "python/src/sources.h"

namespace py = pybind11;
using namespace py::literals;

namespace rasterkit_py {
namespace {

// Gives Python a batch of file replacements on top of base::FileSet. Each write() adds a file to
// the set and stores its bytes, and commit() puts them all in place. A commit, an abandon or a
// failure sets closed_, which is not cleared again, and from then on write() and commit() raise
// ValueError. File work runs with the GIL released, while arguments are converted and errors
// raised with it held.
class FileBatch {
 public:
  FileBatch() : set_(std::make_unique<base::FileSet>(base::SetSync::kOnce)) {}

  void write(py::object path, py::object data) {
    require_open("write to");
    // The path and the buffer are Python objects, so both are turned into plain C++ data before
    // the GIL is released.
    const std::string name = path_string(path);
    BorrowedBytes bytes(data, false, "data");
    // Results are carried out of the block, since fail() raises Python exceptions and needs the
    // GIL back.
    base::FileReplacement* member = nullptr;
    bool written = false;
    {
      py::gil_scoped_release released;
      member = set_->add(name.c_str());
      if (member != nullptr) written = member->write_all(bytes.data(), bytes.size());
    }
    // A null member means the set did not take the file, so the reason is asked of the set and not
    // of the member.
    if (member == nullptr) fail(path, name, set_->failure());
    if (!written) {
      // Copied before abandon(), because the member belongs to the set and may not outlive it.
      const base::Failure why = member->failure();
      set_->abandon();
      fail(path, name, why);
    }
    ++count_;
    if (folder_.empty()) folder_ = folder_of(name);
  }

  void commit() {
    require_open("commit");
    bool done = false;
    {
      py::gil_scoped_release released;
      done = set_->commit();
    }
    // Set before the result is looked at, so a failed commit closes the batch as well.
    closed_ = true;
    if (!done) {
      const std::string& target = set_->failed_target();
      fail(py::str(target), target, set_->failure());
    }
  }

  // Unlike write() and commit(), this does not raise on a closed batch.
  void abandon() {
    set_->abandon();
    closed_ = true;
  }

  std::size_t size() const { return count_; }
  bool closed() const { return closed_; }

 private:
  // Keeps the slash: "out/a.cel" gives "out/", and a bare "a.cel" gives ".".
  static std::string folder_of(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? "." : name.substr(0, slash + 1);
  }

  void require_open(const char* what) const {
    if (closed_) throw py::value_error(std::string("cannot ") + what + " a closed batch");
  }

  // Every failure ends the batch with the old files in place.
  [[noreturn]] void fail(py::handle path, const std::string& name, const base::Failure& why) {
    closed_ = true;
    // EXDEV is the system's error for crossing file systems; here it is reported as a file of
    // another folder, a wrong argument and so a ValueError.
    if (why.failed() && why.refusal == base::Refusal::kSystem && why.error == EXDEV) {
      throw py::value_error(name + ": a batch replaces files of one folder, " + folder_ +
                            ", as a whole");
    }
    const std::string message = name + ": " + why.text() + "; no file of the batch was replaced";
    raise_os_error(message, why.error_number(), path);
  }

  std::unique_ptr<base::FileSet> set_;
  // Files written in full; closing does not reset it, so len() still answers afterwards.
  std::size_t count_ = 0;
  // Taken from the first file written, and used only to word the error about another folder.
  std::string folder_;
  bool closed_ = false;
};

}  // namespace

void bind_batch(py::module_& m) {
  py::class_<FileBatch>(m, "FileBatch", R"doc(
Files of one folder replaced as a whole: after commit() the folder holds
every new file, and after any failure, or a run ended at any moment, the
files it held before (the tools' sprite sets are written the same way).

    with rasterkit.FileBatch() as batch:
        for name, picture in pictures.items():
            batch.write(f"out/{name}.cel", rasterkit.write_cel(picture))

Each write goes to a temporary beside its file at once, so a batch holds
little memory; the file system is synced once, at the commit, not once a
file. Leaving the with block commits, or abandons the batch when an
exception leaves it. A failure raises OSError (ValueError for a file of
another folder) and leaves the old files.)doc")
      .def(py::init<>())
      .def("write", &FileBatch::write, "path"_a, "data"_a,
           "Adds the file path with the bytes of data (any buffer), to replace it, or create "
           "it, at the commit.")
      .def("commit", &FileBatch::commit,
           "Replaces every file of the batch at once; OSError, the old files in place, when it "
           "cannot.")
      .def("abandon", &FileBatch::abandon, "Drops the batch: every file stays as it was.")
      .def_property_readonly("closed", &FileBatch::closed,
                             "True once committed, abandoned or failed.")
      .def("__len__", &FileBatch::size)
      .def("__enter__", [](py::object self) { return self; })
      .def(
          "__exit__",
          [](FileBatch& b, py::object type, py::object, py::object) {
            // The block may have committed or abandoned the batch itself, or caught a failed
            // write; a second commit would raise.
            if (b.closed()) return false;
            if (type.is_none()) {
              b.commit();
            } else {
              b.abandon();
            }
            // False lets an exception from the block carry on to the caller.
            return false;
          },
          "type"_a, "value"_a, "traceback"_a);
}

}  // namespace rasterkit_py
