# With the phone library, the engine's and the app's tests that need neither a
# display nor a JVM, built for the phone's architecture from the same objects
# (scripts/phone-check runs them under qemu-user through
# CMAKE_CROSSCOMPILING_EMULATOR), so that what breaks only on 32-bit or ARM
# breaks there. One ctest per test program: listing a program's tests would run
# it under the emulator at build time.
find_package(GTest REQUIRED)
enable_testing()

# The pack the tests read, made on the build machine as for the desktop; one
# folder may serve every architecture's tree (it is the same pack).
set(STORYBOOK_PHONE_TEST_PACK "" CACHE PATH "Where the phone tests' asset pack is made (default: in the tree)")
if(STORYBOOK_PHONE_TEST_PACK)
  set(STORYBOOK_ASSET_DIR ${STORYBOOK_PHONE_TEST_PACK})
endif()

function(storybook_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    STORYBOOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    STORYBOOK_ASSET_DIR="${STORYBOOK_ASSET_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
endfunction()

add_subdirectory(assets)
# The stand-in of the app's Java side that the app tests answer with.
add_library(storybook_java_side STATIC host/JavaSide.cpp)
target_link_libraries(storybook_java_side PUBLIC app)

# The app tests' harness, as tests/app builds it.
add_library(app_test_support STATIC tests/app/support/AppHarness.cpp)
target_link_libraries(app_test_support PUBLIC app storybook_java_side GTest::gtest)
target_include_directories(app_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests/app/support)
target_compile_definitions(app_test_support PUBLIC STORYBOOK_ASSET_DIR="${STORYBOOK_ASSET_DIR}")
add_dependencies(app_test_support asset_pack)

foreach(dir ${STORYBOOK_PHONE_TEST_DIRS})
  add_subdirectory(tests/${dir} phone-tests/${dir})
endforeach()
