# The libraries the phone library links, as imported targets storybook::<name>.
# They are found with find_path/find_library only (the NDK has no pkg-config
# files), so the same lines serve the desktop, an NDK build and a cross sysroot
# (CMAKE_FIND_ROOT_PATH / CMAKE_SYSROOT).
#
# On the phone the library carries its dependencies inside itself, so that an
# APK ships one libstorybook.so per ABI and nothing beside it: there they are
# taken as static archives only (lib<name>.a; built with -fPIC), and only what
# the platform has (GLES, EGL, the log) is linked as a shared library.

# STORYBOOK_PHONE_DEPS: a folder with the dependencies' builds, one folder per
# ABI (<dir>/arm64-v8a/{include,lib}, ...); the one of ANDROID_ABI is searched.
set(STORYBOOK_PHONE_DEPS "" CACHE PATH "Phone: the dependencies' builds, one folder per ABI")
if(STORYBOOK_PHONE AND STORYBOOK_PHONE_DEPS)
  if(NOT ANDROID_ABI)
    message(FATAL_ERROR "STORYBOOK_PHONE_DEPS is per ABI, and no ANDROID_ABI is set")
  endif()
  if(NOT IS_DIRECTORY ${STORYBOOK_PHONE_DEPS}/${ANDROID_ABI})
    message(FATAL_ERROR "no ${STORYBOOK_PHONE_DEPS}/${ANDROID_ABI}: the dependencies for ${ANDROID_ABI}")
  endif()
  list(APPEND CMAKE_FIND_ROOT_PATH ${STORYBOOK_PHONE_DEPS}/${ANDROID_ABI})
endif()

# storybook_find_library(TARGET [PLATFORM] HEADERS h... [SUFFIXES dir...] NAMES lib...
#                        [LINKS target...])   PLATFORM: a library the phone itself has
# STORYBOOK_PHONE_SHARED_DEPS takes shared libraries instead, for a pass that
# only compiles against the host's libraries.
option(STORYBOOK_PHONE_SHARED_DEPS "Phone: take the dependencies' shared libraries (compile checks only)" OFF)
function(storybook_find_library target)
  cmake_parse_arguments(F "PLATFORM" "" "HEADERS;SUFFIXES;NAMES;LINKS" ${ARGN})
  if(STORYBOOK_PHONE AND NOT STORYBOOK_PHONE_SHARED_DEPS AND NOT F_PLATFORM)
    list(TRANSFORM F_NAMES REPLACE "(.+)" "lib\\1.a")
  endif()
  string(MAKE_C_IDENTIFIER ${target} id)
  set(dirs)
  foreach(header ${F_HEADERS})
    string(MAKE_C_IDENTIFIER ${header} hid)
    find_path(STORYBOOK_${id}_${hid}_DIR ${header} PATH_SUFFIXES ${F_SUFFIXES})
    if(NOT STORYBOOK_${id}_${hid}_DIR)
      message(FATAL_ERROR "${target}: header ${header} not found; provide a build of it "
                          "(CMAKE_PREFIX_PATH or CMAKE_FIND_ROOT_PATH)")
    endif()
    list(APPEND dirs ${STORYBOOK_${id}_${hid}_DIR})
  endforeach()
  find_library(STORYBOOK_${id}_LIBRARY NAMES ${F_NAMES})
  if(NOT STORYBOOK_${id}_LIBRARY)
    message(FATAL_ERROR "${target}: library ${F_NAMES} not found; provide a build of it "
                        "(CMAKE_PREFIX_PATH or CMAKE_FIND_ROOT_PATH)")
  endif()
  list(REMOVE_DUPLICATES dirs)
  add_library(${target} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION ${STORYBOOK_${id}_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES "${dirs}")
  if(F_LINKS)
    set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES ${F_LINKS})
  endif()
endfunction()

storybook_find_library(storybook::pugixml HEADERS pugixml.hpp NAMES pugixml)
storybook_find_library(storybook::jsoncpp HEADERS json/json.h SUFFIXES jsoncpp NAMES jsoncpp)
storybook_find_library(storybook::zlib HEADERS zlib.h NAMES z)
storybook_find_library(storybook::png HEADERS png.h NAMES png16 png LINKS storybook::zlib)
storybook_find_library(storybook::deflate HEADERS libdeflate.h NAMES deflate)
# libjpeg keeps jconfig.h apart from jpeglib.h on multiarch systems.
storybook_find_library(storybook::jpeg HEADERS jpeglib.h jconfig.h NAMES jpeg)
if(STORYBOOK_PHONE AND NOT STORYBOOK_PHONE_SHARED_DEPS)
  # A static FreeType needs what it was built with; Debian's, for one, brings
  # brotli and bzip2 along. Those found are linked; one missing fails the link.
  set(freetype_links storybook::png storybook::zlib)
  foreach(extra brotlidec brotlicommon bz2)
    find_library(STORYBOOK_FREETYPE_${extra} NAMES lib${extra}.a)
    if(STORYBOOK_FREETYPE_${extra})
      list(APPEND freetype_links ${STORYBOOK_FREETYPE_${extra}})
    endif()
  endforeach()
  storybook_find_library(storybook::freetype HEADERS ft2build.h SUFFIXES freetype2 NAMES freetype
                         LINKS ${freetype_links})
else()
  storybook_find_library(storybook::freetype HEADERS ft2build.h SUFFIXES freetype2 NAMES freetype)
endif()
if(NOT STORYBOOK_PHONE AND NOT STORYBOOK_WEB)
  # The phone's HTTP goes through its Java side instead, a page's through the browser.
  storybook_find_library(storybook::curl HEADERS curl/curl.h NAMES curl)
endif()
if(STORYBOOK_WEB)
  # emscripten brings GL ES 2 (on WebGL) and EGL with headers of its own and
  # links them by itself.
  add_library(storybook::glesv2 INTERFACE IMPORTED GLOBAL)
  add_library(storybook::egl INTERFACE IMPORTED GLOBAL)
else()
  storybook_find_library(storybook::glesv2 PLATFORM HEADERS GLES2/gl2.h NAMES GLESv2)
  storybook_find_library(storybook::egl PLATFORM HEADERS EGL/egl.h NAMES EGL)
endif()
if(STORYBOOK_PHONE)
  storybook_find_library(storybook::log PLATFORM HEADERS android/log.h NAMES log)
endif()
