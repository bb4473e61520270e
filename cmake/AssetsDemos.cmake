# The title's two demonstration replays, data03's replay/demo1.qfrep and demo2.qfrep: recorded at
# build time by qfdemo, which plays stage 1 with this build's own game code, so they always play
# back with it. One line per demonstration: its name, the difficulty (0 easy .. 3 lunatic) and the
# seconds of play. qfdemo draws nothing and records on a fixed clock, so the same code and data
# record the same files.
set(QF_DEMO_TABLE
    "demo1 1 75"
    "demo2 2 80")

if(TARGET qfdemo)
    # The recorder reads data00..02 and a data03 packed from its sources, without the replays.
    # Each demonstration records in a folder of its own, so they record side by side.
    set(QF_DEMO_RUN ${CMAKE_BINARY_DIR}/demo-run)
    set(QF_DEMO_DATA03 ${QF_DEMO_RUN}/data03.qmb)
    file(GLOB_RECURSE QF_DEMO_DATA03_MEMBERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/data03/*)
    add_custom_command(
        OUTPUT ${QF_DEMO_DATA03}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${QF_DEMO_RUN}
        COMMAND qfdata pack ${CMAKE_SOURCE_DIR}/assets/data03 ${QF_DEMO_DATA03}
        DEPENDS qfdata ${QF_DEMO_DATA03_MEMBERS}
        COMMENT "Packing data03.qmb for the demonstration recorder"
        VERBATIM)
    list(APPEND QF_STAGE_COMMANDS_03 COMMAND ${CMAKE_COMMAND} -E make_directory ${QF_STAGE_DIR_03}/replay)
    foreach(entry ${QF_DEMO_TABLE})
        string(REPLACE " " ";" fields ${entry})
        list(GET fields 0 name)
        list(GET fields 1 difficulty)
        list(GET fields 2 seconds)
        set(folder ${QF_DEMO_RUN}/${name})
        set(recorded ${QF_DEMO_RUN}/${name}.qfrep)
        set(links)
        set(archives)
        foreach(n 00 01 02)
            list(APPEND links COMMAND ${CMAKE_COMMAND} -E create_symlink ${CMAKE_BINARY_DIR}/bin/data${n}.qmb
                 ${folder}/data${n}.qmb)
            list(APPEND archives ${CMAKE_BINARY_DIR}/bin/data${n}.qmb)
        endforeach()
        # Mesa's own leaks are no finding of ours here; the tests check ours.
        add_custom_command(
            OUTPUT ${recorded}
            COMMAND ${CMAKE_COMMAND} -E remove_directory ${folder}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
            ${links}
            COMMAND ${CMAKE_COMMAND} -E create_symlink ${QF_DEMO_DATA03} ${folder}/data03.qmb
            COMMAND ${CMAKE_COMMAND} -E chdir ${folder}
                    ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy QF_HEADLESS=1 LC_ALL=C
                    ASAN_OPTIONS=detect_leaks=0
                    $<TARGET_FILE:qfdemo> ${difficulty} ${seconds} ${recorded}
            DEPENDS qfdemo ${archives} ${QF_DEMO_DATA03}
            COMMENT "Recording the demonstration ${name}"
            VERBATIM)
        list(APPEND QF_STAGE_COMMANDS_03
             COMMAND ${CMAKE_COMMAND} -E copy ${recorded} ${QF_STAGE_DIR_03}/replay/${name}.qfrep)
        list(APPEND QF_STAGE_FILES_03 ${recorded})
    endforeach()
else()
    message(WARNING "qfdemo is not built: the demonstration replays are left out")
endif()
