// When the window's SDL is loaded: not while a program stays headless, and
// only as far as the library really has what the window calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "pc/devices.h"
#include "pc/machine.h"
#include "pc/window/sdl_api.h"
#include "rasterlib/rasterlib.h"

namespace {

bool sdl_is_mapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(pc::window::kSdlLibrary) != std::string::npos) return true;
  }
  return false;
}

TEST(WindowLoading, SdlIsLoadedWhenTheFirstWindowIsAskedFor) {
  unsetenv("PCEMU_DISPLAY");
  pc::machine().reset();
  rasterlib::on();
  rasterlib::fbox(3, 4, 50, 60, 9, pc::machine().screen());
  rasterlib::off();
  EXPECT_FALSE(sdl_is_mapped());

  // SDL's display-less driver, asked for by name, opens a window anywhere.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string why;
  EXPECT_TRUE(pc::open_window({}, &why)) << why;
  EXPECT_TRUE(sdl_is_mapped());
  pc::close_window();
  unsetenv("SDL_VIDEODRIVER");
  pc::machine().reset();
}

TEST(WindowLoading, ALibraryMissingOrWithoutTheFunctionsGivesNoTable) {
  struct Case {
    const char* library;
    const char* named;  // what the reason must mention
  };
  const Case cases[] = {
      {"libSDL2-not-installed.so.0", "libSDL2-not-installed.so.0"},
      {"libc.so.6", "SDL_SetHint"},  // loads, but is no SDL
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    pc::window::SdlApi api;
    std::string error;
    EXPECT_EQ(pc::window::load_sdl_api(c.library, api, error), nullptr);
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
    EXPECT_EQ(api.SetHint, nullptr);
  }
}

// The game controller's functions are looked up by the names SDL gives
// them; one misspelt would quietly leave every window without a joystick.
TEST(WindowLoading, TheInstalledSdlOffersGameControllers) {
  pc::window::SdlApi api;
  std::string error;
  ASSERT_NE(pc::window::load_sdl_api(pc::window::kSdlLibrary, api, error), nullptr) << error;
  EXPECT_TRUE(api.has_controllers());
  EXPECT_NE(api.GameControllerOpen, nullptr);
  EXPECT_NE(api.NumJoysticks, nullptr);
}

}  // namespace
