# The support library that the tests and the benchmarks share (fixtures, writers of test inputs).
find_package(GTest REQUIRED)

qf_collect_sources(support_sources DIRS tests/Support EXCLUDE tests/Support/TestMain.cpp)
add_library(qf_testsupport STATIC ${support_sources})
target_link_libraries(qf_testsupport PUBLIC qf_app GTest::gtest GTest::gmock)
target_include_directories(qf_testsupport PUBLIC ${CMAKE_SOURCE_DIR}/tests)
# The test programs' main, linked as an object so that every test program has it.
add_library(qf_testmain OBJECT ${CMAKE_SOURCE_DIR}/tests/Support/TestMain.cpp)
target_link_libraries(qf_testmain PUBLIC qf_platform GTest::gtest)
target_include_directories(qf_testmain PRIVATE ${CMAKE_SOURCE_DIR}/tests)
# Where shipped sources are read from when QF_SOURCE_DIR is not set (a bench run by hand).
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/Support/SceneTestDevice.cpp PROPERTIES
    COMPILE_DEFINITIONS QF_SOURCE_ROOT="${CMAKE_SOURCE_DIR}")
