# What `cmake --install` puts under a prefix, the CMake package and the
# pkg-config modules that let other builds link rasterlib, the manual pages, and
# the Debian package that `cpack -G DEB` makes from all of it.
#
# Targets are installed when they exist, so a tool or library that is not
# part of this build (a window backend without SDL2, say) is simply left out.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(RASTERKIT_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/rasterlib")

# ------------------------------------------------------------------ programs

# Every program defined under tools/ is a tool of the kit.
function(rasterkit_collect_programs dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  set(programs "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND programs ${t})
    endif()
  endforeach()
  foreach(sub IN LISTS subdirs)
    rasterkit_collect_programs("${sub}" more)
    list(APPEND programs ${more})
  endforeach()
  set(${out} "${programs}" PARENT_SCOPE)
endfunction()

rasterkit_collect_programs("${PROJECT_SOURCE_DIR}/tools" RASTERKIT_PROGRAMS)
if(RASTERKIT_PROGRAMS)
  install(TARGETS ${RASTERKIT_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# ------------------------------------------------------------------- library

# The libraries carry their own C++ standard and position-independent code
# (set where each is defined); here they are only installed and exported.
# base holds the safe replacement of files that the library's writers use.
set(RASTERKIT_LIBRARIES rasterlib formats pc_platform base)
install(TARGETS ${RASTERKIT_LIBRARIES}
  EXPORT rasterlibTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# Public headers keep their folders, so that consumers include them exactly
# as the kit's own sources do ("rasterlib/rasterlib.h", "pc/machine.h").
install(FILES rasterlib/rasterlib.h rasterlib/clip.h rasterlib/game.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/rasterlib)
file(GLOB RASTERKIT_PC_HEADERS CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/pc/*.h")
install(FILES ${RASTERKIT_PC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pc)
file(GLOB RASTERKIT_FORMATS_HEADERS CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/formats/*.h")
install(FILES ${RASTERKIT_FORMATS_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/formats)
install(FILES base/file_replace.h base/file_set.h base/failure.h base/mode13h.h base/colour.h
              base/default_palette.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/base)

# ------------------------------------------------------------ display side

# The adapter's PNG screenshots, its WAV file of the speaker, and its window where this build has one, go
# into a package component of their own, `view`, so that programs which stay
# headless need no libpng. The window loads SDL when a program first opens
# it, so linking it takes only the dynamic loader.
set(RASTERKIT_VIEW_PARTS pc_png pc_wav)
if(TARGET pc_window)
  list(APPEND RASTERKIT_VIEW_PARTS pc_window)
endif()
# The screenshots' encoder is the PNG bridge of formats/, linked after them.
list(APPEND RASTERKIT_VIEW_PARTS formats_png)
install(TARGETS pc_view pc_view_registration ${RASTERKIT_VIEW_PARTS}
  EXPORT rasterlibViewTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT rasterlibViewTargets
  NAMESPACE rasterlib::
  DESTINATION ${RASTERKIT_CMAKE_DIR})
foreach(dir window png wav)
  if(TARGET pc_${dir})
    file(GLOB headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/pc/${dir}/*.h")
    install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pc/${dir})
  endif()
endforeach()

# ---------------------------------------------------------- CMake package

install(EXPORT rasterlibTargets
  NAMESPACE rasterlib::
  DESTINATION ${RASTERKIT_CMAKE_DIR})
configure_package_config_file(cmake/rasterlibConfig.cmake.in
  "${PROJECT_BINARY_DIR}/rasterlibConfig.cmake"
  INSTALL_DESTINATION ${RASTERKIT_CMAKE_DIR})
# 0.x releases promise nothing across minor versions.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/rasterlibConfigVersion.cmake"
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/rasterlibConfig.cmake"
  "${PROJECT_BINARY_DIR}/rasterlibConfigVersion.cmake"
  DESTINATION ${RASTERKIT_CMAKE_DIR})

# ------------------------------------------------------- pkg-config file

# Written at install time, so that its paths name the prefix actually
# installed to (`cmake --install --prefix`, or /usr inside the package).
# Each install configures its own copy, so that installs to two prefixes at
# once cannot swap files.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(RASTERKIT_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(RASTERKIT_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(RASTERKIT_PC_DEST "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(NOT IS_ABSOLUTE "${RASTERKIT_PC_DEST}")
  set(RASTERKIT_PC_DEST "\${CMAKE_INSTALL_PREFIX}/${RASTERKIT_PC_DEST}")
endif()
set(RASTERKIT_PC_LIBS "")
foreach(lib IN LISTS RASTERKIT_LIBRARIES)
  get_target_property(file_name ${lib} OUTPUT_NAME)
  if(NOT file_name)
    set(file_name ${lib})
  endif()
  list(APPEND RASTERKIT_PC_LIBS "-l${file_name}")
endforeach()
list(JOIN RASTERKIT_PC_LIBS " " RASTERKIT_PC_LIBS)
# rasterlib-view: the registration archive is linked whole, as pc_view links
# it in this tree, and the parts it registers after it.
list(TRANSFORM RASTERKIT_VIEW_PARTS PREPEND "-l" OUTPUT_VARIABLE RASTERKIT_PC_VIEW_LIBS)
list(JOIN RASTERKIT_PC_VIEW_LIBS " " RASTERKIT_PC_VIEW_LIBS)
set(RASTERKIT_PC_VIEW_LIBS
    "-Wl,--whole-archive -lpc_view_registration -Wl,--no-whole-archive ${RASTERKIT_PC_VIEW_LIBS}")
if("pc_window" IN_LIST RASTERKIT_VIEW_PARTS)
  foreach(lib IN LISTS CMAKE_DL_LIBS)
    string(APPEND RASTERKIT_PC_VIEW_LIBS " -l${lib}")
  endforeach()
endif()
install(CODE "
  string(RANDOM LENGTH 16 rasterkit_pc_tag)
  set(rasterkit_pc_dir \"${PROJECT_BINARY_DIR}/pkgconfig/\${rasterkit_pc_tag}\")
  set(RASTERKIT_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(RASTERKIT_PC_LIBDIR [[${RASTERKIT_PC_LIBDIR}]])
  set(RASTERKIT_PC_INCLUDEDIR [[${RASTERKIT_PC_INCLUDEDIR}]])
  set(RASTERKIT_PC_LIBS [[${RASTERKIT_PC_LIBS}]])
  set(RASTERKIT_PC_VIEW_LIBS [[${RASTERKIT_PC_VIEW_LIBS}]])
  set(PROJECT_VERSION [[${PROJECT_VERSION}]])
  foreach(module rasterlib rasterlib-view)
    configure_file(\"${PROJECT_SOURCE_DIR}/cmake/\${module}.pc.in\"
                   \"\${rasterkit_pc_dir}/\${module}.pc\" @ONLY)
    file(INSTALL DESTINATION \"${RASTERKIT_PC_DEST}\" TYPE FILE
         FILES \"\${rasterkit_pc_dir}/\${module}.pc\")
  endforeach()
  file(REMOVE_RECURSE \"\${rasterkit_pc_dir}\")
")

# ------------------------------------------------------------ manual pages

set(RASTERKIT_MAN_DIR "${PROJECT_SOURCE_DIR}/man")
foreach(program IN LISTS RASTERKIT_PROGRAMS)
  if(EXISTS "${RASTERKIT_MAN_DIR}/${program}.1")
    install(FILES "${RASTERKIT_MAN_DIR}/${program}.1" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
# tiltsmall is tiltbig with a smaller tile: one page serves both names.
if(TARGET tiltsmall)
  file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/man")
  file(CREATE_LINK tiltbig.1 "${PROJECT_BINARY_DIR}/man/tiltsmall.1" SYMBOLIC)
  install(FILES "${PROJECT_BINARY_DIR}/man/tiltsmall.1" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES "${RASTERKIT_MAN_DIR}/rasterlib.3" DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)

# ---------------------------------------------------------- example game

# The example game as a starting point: its sources, its sprite sheet, the
# input script that plays it, and a project that builds it from the
# installed kit.
if(TARGET catch)
  install(FILES examples/game/catch.cpp examples/game/sprites.png examples/game/play.input
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/rasterkit/examples/game)
  install(FILES examples/game/CMakeLists.installed.txt
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/rasterkit/examples/game
    RENAME CMakeLists.txt)
endif()

# --------------------------------------------------------- Debian package

set(CPACK_PACKAGE_NAME rasterkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "256-colour mode-13h graphics kit: CEL image tools and the rasterlib library")
list(JOIN RASTERKIT_PROGRAMS ", " RASTERKIT_PROGRAM_NAMES)
set(CPACK_PACKAGE_DESCRIPTION
  "Command-line tools for CEL image files (${RASTERKIT_PROGRAM_NAMES}) and\n\
rasterlib, a static C++20 library for 320 x 200 pictures of 8-bit colour\n\
indices, with the emulated PC display adapter that it draws on.")
set(RASTERKIT_PACKAGE_CONTACT "rasterkit developers <rasterkit@localhost>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${RASTERKIT_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# Run-time dependencies come from the programs' own dynamic links. SDL2 is
# not among them: programs built with the window in load it only to open one.
find_program(RASTERKIT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(RASTERKIT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
# SDL2's library, named as the window loads it, is what the tools need to
# show a window (PCEMU_DISPLAY=window), so it is recommended where the window
# is in. The display side is static: programs built on it link libpng
# themselves, so its development files are recommended too.
set(RASTERKIT_DEB_RECOMMENDS libpng-dev)
if("pc_window" IN_LIST RASTERKIT_VIEW_PARTS)
  list(APPEND RASTERKIT_DEB_RECOMMENDS libsdl2-2.0-0)
endif()
list(JOIN RASTERKIT_DEB_RECOMMENDS ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
include(CPack)
