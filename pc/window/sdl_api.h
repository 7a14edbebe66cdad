// The SDL functions the window calls, looked up in libSDL2 when the first
// window is asked for. Programs link the window without linking SDL, so that
// a run that stays headless never loads SDL and the fifty-odd libraries it
// depends on; SDL's headers still give the types and constants.
#pragma once

#include <SDL.h>

#include <string>

namespace pc::window {

// Each entry: the table's name for a function, and the symbol it is found by
// (SDL_BlitSurface is a macro for SDL_UpperBlit).
#define PC_WINDOW_SDL_FUNCTIONS(X)                              \
  X(SetHint, SDL_SetHint)                                       \
  X(InitSubSystem, SDL_InitSubSystem)                           \
  X(Quit, SDL_Quit)                                             \
  X(GetError, SDL_GetError)                                     \
  X(GetCurrentVideoDriver, SDL_GetCurrentVideoDriver)           \
  X(GetDesktopDisplayMode, SDL_GetDesktopDisplayMode)           \
  X(CreateWindow, SDL_CreateWindow)                             \
  X(DestroyWindow, SDL_DestroyWindow)                           \
  X(SetWindowMinimumSize, SDL_SetWindowMinimumSize)             \
  X(SetWindowTitle, SDL_SetWindowTitle)                         \
  X(GetWindowSurface, SDL_GetWindowSurface)                     \
  X(UpdateWindowSurface, SDL_UpdateWindowSurface)               \
  X(CreateRGBSurfaceWithFormat, SDL_CreateRGBSurfaceWithFormat) \
  X(FreeSurface, SDL_FreeSurface)                               \
  X(LockSurface, SDL_LockSurface)                               \
  X(UnlockSurface, SDL_UnlockSurface)                           \
  X(MapRGB, SDL_MapRGB)                                         \
  X(BlitSurface, SDL_UpperBlit)                                 \
  X(PollEvent, SDL_PollEvent)                                   \
  X(WaitEvent, SDL_WaitEvent)                                   \
  X(ShowCursor, SDL_ShowCursor)

// The game controller's functions, wanted but not needed: a library that
// lacks any of them leaves them all null, and the window takes no
// controller input.
#define PC_WINDOW_SDL_CONTROLLER_FUNCTIONS(X)                 \
  X(NumJoysticks, SDL_NumJoysticks)                           \
  X(IsGameController, SDL_IsGameController)                   \
  X(GameControllerOpen, SDL_GameControllerOpen)               \
  X(GameControllerClose, SDL_GameControllerClose)             \
  X(GameControllerGetJoystick, SDL_GameControllerGetJoystick) \
  X(JoystickInstanceID, SDL_JoystickInstanceID)

// The audio functions, wanted but not needed: a library that lacks any of
// them leaves them all null, and the window is silent.
#define PC_WINDOW_SDL_AUDIO_FUNCTIONS(X)              \
  X(OpenAudioDevice, SDL_OpenAudioDevice)             \
  X(CloseAudioDevice, SDL_CloseAudioDevice)           \
  X(PauseAudioDevice, SDL_PauseAudioDevice)           \
  X(QueueAudio, SDL_QueueAudio)                       \
  X(GetQueuedAudioSize, SDL_GetQueuedAudioSize)       \
  X(ClearQueuedAudio, SDL_ClearQueuedAudio)           \
  X(GetCurrentAudioDriver, SDL_GetCurrentAudioDriver) \
  X(Delay, SDL_Delay)

struct SdlApi {
#define PC_WINDOW_SDL_MEMBER(name, symbol) decltype(&::symbol) name = nullptr;
  PC_WINDOW_SDL_FUNCTIONS(PC_WINDOW_SDL_MEMBER)
  PC_WINDOW_SDL_CONTROLLER_FUNCTIONS(PC_WINDOW_SDL_MEMBER)
  PC_WINDOW_SDL_AUDIO_FUNCTIONS(PC_WINDOW_SDL_MEMBER)
#undef PC_WINDOW_SDL_MEMBER
  bool has_controllers() const {
    return JoystickInstanceID != nullptr;
  }
  bool has_audio() const {
    return Delay != nullptr;
  }
};

// The library the table is filled from.
inline constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// The table, filled on the first call; null, with the reason in error, when
// the library cannot be loaded or lacks one of the functions (the answer is
// the same for the rest of the run). Once loaded, the library stays loaded.
const SdlApi* sdl_api(std::string& error);

// Fills a table from the library of that name, for sdl_api and for tests.
// Null, with the reason in error, as above; a library that lacks a function
// is unloaded again.
const SdlApi* load_sdl_api(const char* library, SdlApi& api, std::string& error);

}  // namespace pc::window
