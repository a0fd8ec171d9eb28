# Shared build settings of every Orrivane target.

set(ORRIVANE_GAME_LIBRARIES "" CACHE INTERNAL "Area libraries the game links")

function(orrivane_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                         -Wno-missing-field-initializers)
  if(ORRIVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(ORRIVANE_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                           -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# orrivane_library(area SOURCES ... [DEPENDS lib ...] [PUBLIC_LINK lib ...])
# Builds src/<area> as the static library orrivane_<area>; headers are included as "<area>/<file>.h".
function(orrivane_library area)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  set(target orrivane_${area})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  orrivane_target_options(${target})
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  set(ORRIVANE_GAME_LIBRARIES ${ORRIVANE_GAME_LIBRARIES} ${target} CACHE INTERNAL "")
endfunction()

# orrivane_test(area SOURCES ... [DEPENDS lib ...]): one GoogleTest executable per area, run by CTest.
function(orrivane_test area)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  set(target test_${area})
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  orrivane_target_options(${target})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock orrivane_test_support)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endfunction()
