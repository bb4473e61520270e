# One static library per source folder, sources found by globbing so that adding a file needs no
# edit here.
set(QF_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/src)
set(QF_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

function(qf_collect_sources out)
    cmake_parse_arguments(A "" "" "DIRS;FILES;EXCLUDE" ${ARGN})
    set(sources ${A_FILES})
    foreach(dir IN LISTS A_DIRS)
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    foreach(ex IN LISTS A_EXCLUDE)
        list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${ex})
    endforeach()
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

function(qf_library name)
    cmake_parse_arguments(A "" "" "DIRS;FILES;EXCLUDE;DEPS" ${ARGN})
    qf_collect_sources(sources DIRS ${A_DIRS} FILES ${A_FILES} EXCLUDE ${A_EXCLUDE})
    if(NOT sources)
        set(empty ${CMAKE_BINARY_DIR}/empty/${name}.cpp)
        if(NOT EXISTS ${empty})
            file(WRITE ${empty} "// no sources yet\n")
        endif()
        set(sources ${empty})
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${QF_SOURCE_ROOT} ${QF_GENERATED_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# A test executable per folder; every *.cpp in the folder is part of it. Each gtest filter of
# SEPARATE runs as a test entry of its own, so that no entry runs for long: "label=filter" makes
# the entry name_label, a bare filter name_1, name_2, ... by its place.
function(qf_test_executable name)
    cmake_parse_arguments(A "" "" "DIRS;DEPS;SEPARATE" ${ARGN})
    qf_collect_sources(sources DIRS ${A_DIRS})
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE qf_globals ${A_DEPS} qf_testsupport qf_testmain GTest::gtest GTest::gmock)
    set(entries ${name})
    # Each entry leaves its results here; scripts/check-skips.sh reads the skips from them.
    set(results ${CMAKE_BINARY_DIR}/test-results)
    set(rest "")
    set(part 0)
    foreach(item ${A_SEPARATE})
        math(EXPR part "${part} + 1")
        if(item MATCHES "^([A-Za-z0-9_]+)=(.*)$")
            set(entry ${name}_${CMAKE_MATCH_1})
            set(filter "${CMAKE_MATCH_2}")
        else()
            set(entry ${name}_${part})
            set(filter "${item}")
        endif()
        add_test(NAME ${entry} COMMAND ${name} --gtest_brief=1 --gtest_filter=${filter}
                 --gtest_output=xml:${results}/${entry}.xml WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
        list(APPEND entries ${entry})
        string(APPEND rest ":${filter}")
    endforeach()
    if(rest)
        string(SUBSTRING "${rest}" 1 -1 rest)
        add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 --gtest_filter=-${rest}
                 --gtest_output=xml:${results}/${name}.xml WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    else()
        add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 --gtest_output=xml:${results}/${name}.xml
                 WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    endif()
    # Mesa's software rasteriser starts a thread per core in every GL test program by default;
    # with ctest running one program per core these fight each other, and on a loaded machine each
    # frame waits for the last of its threads to be scheduled. ctest gives the parallelism, so each
    # program rasterises on its own thread.
    # The limit is for hangs: with the machine loaded to four times its cores a program gets a
    # quarter of one, and the heaviest entries then take up to ten minutes.
    set_tests_properties(${entries} PROPERTIES
        ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;QF_HEADLESS=1;LC_ALL=C;LP_NUM_THREADS=0;QF_SOURCE_DIR=${CMAKE_SOURCE_DIR};QF_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
        TIMEOUT 1500)
endfunction()
