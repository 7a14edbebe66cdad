// Loading libSDL2 and looking up the window's functions in it.
#include "pc/window/sdl_api.h"

#include <dlfcn.h>

namespace pc::window {
namespace {

// dlsym hands back an object pointer; POSIX guarantees it converts to the
// function pointer it stands for.
template <typename F>
bool look_up(void* library, const char* symbol, F& function) {
  void* address = dlsym(library, symbol);
  if (address == nullptr) return false;
  function = reinterpret_cast<F>(address);
  return true;
}

}  // namespace

const SdlApi* load_sdl_api(const char* library, SdlApi& api, std::string& error) {
  dlerror();
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = why != nullptr ? why : std::string("cannot load ") + library;
    return nullptr;
  }
#define PC_WINDOW_SDL_LOOK_UP(name, symbol)                              \
  if (!look_up(handle, #symbol, api.name)) {                             \
    error = std::string(library) + " has no " #symbol " (SDL too old?)"; \
    dlclose(handle);                                                     \
    api = SdlApi{};                                                      \
    return nullptr;                                                      \
  }
  PC_WINDOW_SDL_FUNCTIONS(PC_WINDOW_SDL_LOOK_UP)
#undef PC_WINDOW_SDL_LOOK_UP
  bool controllers = true;
#define PC_WINDOW_SDL_LOOK_UP_OPTIONAL(name, symbol) \
  controllers = look_up(handle, #symbol, api.name) && controllers;
  PC_WINDOW_SDL_CONTROLLER_FUNCTIONS(PC_WINDOW_SDL_LOOK_UP_OPTIONAL)
#undef PC_WINDOW_SDL_LOOK_UP_OPTIONAL
#define PC_WINDOW_SDL_CLEAR(name, symbol) api.name = nullptr;
#define PC_WINDOW_SDL_LOOK_UP_OPTIONAL_AUDIO(name, symbol) \
  audio = look_up(handle, #symbol, api.name) && audio;
  if (!controllers) {
    PC_WINDOW_SDL_CONTROLLER_FUNCTIONS(PC_WINDOW_SDL_CLEAR)
  }
  bool audio = true;
  PC_WINDOW_SDL_AUDIO_FUNCTIONS(PC_WINDOW_SDL_LOOK_UP_OPTIONAL_AUDIO)
  if (!audio) {
    PC_WINDOW_SDL_AUDIO_FUNCTIONS(PC_WINDOW_SDL_CLEAR)
  }
#undef PC_WINDOW_SDL_CLEAR
#undef PC_WINDOW_SDL_LOOK_UP_OPTIONAL_AUDIO
  return &api;
}

const SdlApi* sdl_api(std::string& error) {
  struct Loaded {
    SdlApi api;
    std::string error;
    const SdlApi* table = nullptr;
  };
  // Never destroyed: the default machine is made before the first window,
  // so its window is closed at exit after anything made later is gone.
  static Loaded* const loaded = [] {
    auto* l = new Loaded;
    l->table = load_sdl_api(kSdlLibrary, l->api, l->error);
    return l;
  }();
  if (loaded->table == nullptr) error = loaded->error;
  return loaded->table;
}

}  // namespace pc::window
