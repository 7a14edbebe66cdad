// The converter's whole run, callable from Python, and the list of its
// commands, from which rasterkit/__init__.py makes a function of each.
#include "python/src/converter.h"

#include <pybind11/pybind11.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "python/src/captured_output.h"
#include "python/src/sources.h"
#include "tools/convert/celconv.h"

namespace py = pybind11;
using namespace py::literals;

namespace rasterkit_py {

// Runs the converter inside the Python process, with its two output streams caught in memory.
// Arguments become a command line, a failure becomes an exception, the error stream of a
// successful run becomes warnings, and standard output is the return value. A second function
// lists the commands, for Python to build its wrappers from.
void bind_converter(py::module_& m) {
  m.def(
      "celconv",
      [](py::args args) {
        std::vector<std::string> words;
        for (py::handle a : args)
          words.push_back(is_path(a) ? path_string(a) : py::str(a).cast<std::string>());
        // Filled only once words is complete: the pointers lead into its strings, which a growing
        // vector could move.
        std::vector<const char*> argv;
        for (const std::string& w : words) argv.push_back(w.c_str());
        CapturedOutput out;
        CapturedOutput err;
        std::optional<celconv::Failure> failure;
        const int status =
            celconv::run_celconv_reporting(argv, out.stream(), err.stream(), failure);
        if (status == celconv::kFailed && failure) raise_failure(*failure);
        // Reached when the run failed without leaving a Failure to raise; the error stream is then
        // the message.
        if (status != celconv::kSucceeded) throw py::value_error(err.text());
        // What a run that succeeds says on its error stream is a warning.
        std::string said = err.text();
        // One warning for each line that is not empty. The last line has no newline, so its end is
        // said.size() and the next start lies past it, which ends the loop.
        for (std::size_t at = 0; at < said.size();) {
          std::size_t end = said.find('\n', at);
          if (end == std::string::npos) end = said.size();
          std::string line = said.substr(at, end - at);
          // The prefix is 9 characters long; rfind from position 0 matches only at the start.
          if (line.rfind("celconv: ", 0) == 0) line.erase(0, 9);
          // Not 0 when Python's warning filter makes the warning an exception, which is then
          // passed on.
          if (!line.empty() && PyErr_WarnEx(PyExc_UserWarning, line.c_str(), 1) != 0) {
            throw py::error_already_set();
          }
          at = end + 1;
        }
        const std::string printed = out.text();
        // text() dropped the last newline, so it is put back; a run that printed nothing returns
        // an empty string.
        return printed.empty() ? printed : printed + "\n";
      },
      "The converter's whole run on a command line, as celconv ARGS... runs it: "
      "celconv('sheet-to-rsd', 'sheet.png', 'out.rsd', '--grid', '16x16'). Returns what it "
      "prints on standard output (info's fields, --help); its failure is the exception, OSError "
      "for the file system, ValueError for a bad file or command line, with its message.");
  m.def(
      "_converter_commands",
      [] {
        py::list commands;
        for (const celconv::CommandSummary& c : celconv::command_summaries()) {
          commands.append(py::make_tuple(c.name, c.operands));
        }
        return commands;
      },
      "The converter's commands and their operands, as its help lists them.");
}

}  // namespace rasterkit_py
