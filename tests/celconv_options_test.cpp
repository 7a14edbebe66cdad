// The converter's options as its command line reads them, run in-process:
// which command takes which option, values given inline or as the next word,
// values refused, repeats, and where options end. Each mistake is pinned to
// its exact message, since scripts and the Python module pass it on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "support/cel_bytes.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "tools/convert/celconv.h"

namespace {

using testsupport::Bytes;

struct Outcome {
  int status;
  std::string out, err;
};

Outcome celconv(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  base::MemoryStream out, err;
  const int status = celconv::run_celconv(argv, out.stream(), err.stream());
  return {status, out.text(), err.text()};
}

std::string shown(const std::vector<std::string>& args) {
  std::string line = "celconv";
  for (const std::string& a : args) line += " [" + a + "]";
  return line;
}

struct Mistake {
  std::vector<std::string> args;
  std::string message;  // the line before "Try 'celconv --help'."
};

// None of these names a file that exists, and none gets as far as looking.
const Mistake kMistakes[] = {
    // An option the command does not take is unknown to it, the word shown whole.
    {{"cel-to-png", "--palette", "p.pal", "in.cel", "out.png"},
     "unknown option '--palette' for cel-to-png"},
    {{"cel-to-png", "--palette=p.pal", "in.cel", "out.png"},
     "unknown option '--palette=p.pal' for cel-to-png"},
    {{"info", "-x", "in.cel"}, "unknown option '-x' for info"},
    {{"info", "--frobnicate", "in.cel"}, "unknown option '--frobnicate' for info"},
    {{"info", "--help=yes", "in.cel"}, "unknown option '--help=yes' for info"},
    {{"pal-convert", "--palette", "p.pal", "in.pal", "out.pal"},
     "unknown option '--palette' for pal-convert"},
    {{"cel-to-pcx", "--levels=6", "in.cel", "out.pcx"},
     "unknown option '--levels=6' for cel-to-pcx"},
    {{"png-to-pal", "--nearest", "in.png", "out.pal"}, "unknown option '--nearest' for png-to-pal"},
    // ... and unknown before its missing value would be.
    {{"cel-to-png", "in.cel", "out.png", "--palette"}, "unknown option '--palette' for cel-to-png"},
    // --levels goes with --palette, and with pal-convert, which reads palettes.
    {{"pal-convert", "in.pal", "out.pal", "--levels"}, "--levels needs a value"},
    {{"png-to-cel", "in.png", "out.cel", "--levels", "7"}, "--levels takes 6 or 8"},
    // A missing value.
    {{"png-to-cel", "in.png", "out.cel", "--palette"}, "--palette needs a value"},
    {{"info", "in.cel", "--max-pixels"}, "--max-pixels needs a number"},
    // Values refused.
    {{"info", "--max-pixels", "0", "in.cel"}, "--max-pixels needs a number above 0"},
    {{"info", "--max-pixels=12x", "in.cel"}, "--max-pixels needs a number above 0"},
    {{"info", "--max-pixels", "99999999999999999999", "in.cel"},
     "--max-pixels needs a number above 0"},
    {{"cel-to-png", "--scale", "17", "in.cel", "out.png"},
     "--scale takes a whole number from 1 to 16"},
    {{"cel-to-png", "--scale=0", "in.cel", "out.png"}, "--scale takes a whole number from 1 to 16"},
    {{"cel-to-png", "--scale", "+2", "in.cel", "out.png"},
     "--scale takes a whole number from 1 to 16"},
    {{"sheet-to-rsd", "--grid", "16", "in.png", "out.rsd"},
     "--grid takes a cell size as WxH, such as 16x16"},
    {{"sheet-to-rsd", "--count", "32768", "in.png", "out.rsd"},
     "--count takes a whole number from 1 to 32767"},
    {{"rsd-to-sheet", "--columns", "65536", "in.rsd", "out.png"},
     "--columns takes a whole number from 1 to 65535"},
    {{"pal-convert", "--form", "bmp", "in.pal", "out.pal"},
     "--form takes kit, 8bit, gpl, jasc or swatch"},
    // A flag given a value, even an empty one.
    {{"cel-to-png", "--aspect=yes", "in.cel", "out.png"}, "--aspect takes no value"},
    {{"png-to-cel", "--nearest=", "in.png", "out.cel"}, "--nearest takes no value"},
    // A repeat is read again: a bad later value is refused after a good one.
    {{"cel-to-png", "--scale", "2", "--scale", "0", "in.cel", "out.png"},
     "--scale takes a whole number from 1 to 16"},
    // A value is the next word, whatever it looks like, "--" included.
    {{"cel-to-png", "--scale", "--aspect", "in.cel", "out.png"},
     "--scale takes a whole number from 1 to 16"},
    {{"rsd-to-cels", "--palette", "--", "--nearest", "in.rsd", "dir"},
     "unknown option '--nearest' for rsd-to-cels"},
    // An empty inline value is a value.
    {{"png-to-cel", "--palette=", "in.png"}, "png-to-cel takes IN.png OUT.cel"},
    // After "--" every word is an operand, a second "--" too; "-" always is.
    {{"info", "--", "--nearest", "in.cel"}, "info takes FILE"},
    {{"info", "in.cel", "--", "--"}, "info takes FILE"},
    {{"info", "in.cel", "--", "--help"}, "info takes FILE"},
    {{"info", "-", "in.cel"}, "info takes FILE"},
};

TEST(CelconvOptions, MistakesAreRefusedWithTheirMessage) {
  for (const Mistake& m : kMistakes) {
    SCOPED_TRACE(shown(m.args));
    const Outcome r = celconv(m.args);
    EXPECT_EQ(r.status, celconv::kBadCommandLine);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "celconv: " + m.message + "\nTry 'celconv --help'.\n");
  }
}

std::uint32_t png_width(const Bytes& png) {
  if (png.size() < 24) return 0;
  return std::uint32_t{png[16]} << 24 | std::uint32_t{png[17]} << 16 | std::uint32_t{png[18]} << 8 |
         png[19];
}

TEST(CelconvOptions, TheLastOfARepeatedOptionCounts) {
  testsupport::TempDir dir;
  testsupport::write_bytes(dir / "in.cel",
                           testsupport::cel_bytes(3, 2, Bytes(768, 0), Bytes(6, 1)));
  struct Case {
    std::vector<std::string> options;
    std::uint32_t width;
  };
  const Case cases[] = {
      {{"--scale", "3", "--scale", "2"}, 6},
      {{"--scale=2", "--scale", "3"}, 9},
      {{"--transparent", "--scale", "2", "--transparent"}, 6},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"cel-to-png", dir / "in.cel", dir / "out.png"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(shown(args));
    const Outcome r = celconv(args);
    ASSERT_EQ(r.status, celconv::kSucceeded) << r.err;
    EXPECT_EQ(png_width(testsupport::read_bytes(dir / "out.png")), c.width);
  }
}

// A file whose name begins with a dash is named after "--".
TEST(CelconvOptions, OperandsAfterTheEndOfOptionsMayLookLikeOptions) {
  testsupport::TempDir dir;
  testsupport::write_bytes(dir / "--in.cel",
                           testsupport::cel_bytes(3, 2, Bytes(768, 0), Bytes(6, 1)));
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const Outcome r = celconv({"cel-to-png", "--scale", "2", "--", "--in.cel", "--scale"});
  std::filesystem::current_path(before);
  ASSERT_EQ(r.status, celconv::kSucceeded) << r.err;
  EXPECT_EQ(png_width(testsupport::read_bytes(dir / "--scale")), 6u);
}

// The summaries other front ends build keywords from agree with what the
// command line takes: for every command and option, unknown exactly when
// the summary leaves the command out, and wanting a value exactly when the
// summary names one.
TEST(CelconvOptions, TheSummariesSayWhatEachCommandTakes) {
  const std::vector<celconv::OptionSummary> options = celconv::option_summaries();
  ASSERT_FALSE(options.empty());
  for (const celconv::CommandSummary& command : celconv::command_summaries()) {
    for (const celconv::OptionSummary& option : options) {
      SCOPED_TRACE(command.name + " " + option.name);
      const bool listed = std::find(option.commands.begin(), option.commands.end(), command.name) !=
                          option.commands.end();
      const Outcome with_equals = celconv({command.name, option.name + "="});
      EXPECT_EQ(with_equals.status, celconv::kBadCommandLine);
      const std::string unknown = "celconv: unknown option '" + option.name + "=' for " +
                                  command.name + "\nTry 'celconv --help'.\n";
      if (!listed) {
        EXPECT_EQ(with_equals.err, unknown);
        continue;
      }
      EXPECT_NE(with_equals.err, unknown);
      const Outcome last = celconv({command.name, option.name});
      EXPECT_EQ(last.status, celconv::kBadCommandLine);
      const std::string operands =
          "celconv: " + command.name + " takes " + command.operands + "\nTry 'celconv --help'.\n";
      if (option.value.empty()) {
        EXPECT_EQ(last.err, operands);
      } else {
        EXPECT_EQ(last.err.rfind("celconv: " + option.name + " needs ", 0), 0u) << last.err;
      }
    }
  }
}

TEST(CelconvOptions, TheHelpTellsOfEveryOptionWithItsValue) {
  const Outcome help = celconv({"--help"});
  ASSERT_EQ(help.status, celconv::kSucceeded);
  for (const celconv::OptionSummary& option : celconv::option_summaries()) {
    const std::string shown =
        option.value.empty() ? option.name + " " : option.name + " " + option.value + " ";
    EXPECT_NE(help.out.find(shown), std::string::npos) << shown;
  }
}

}  // namespace
