# The title's two demonstration replays, data03's replay/demo1.qfrep and demo2.qfrep: recorded at
# build time by qfdemo, which plays stage 1 with this build's own game code, so they always play
# back with it. One line per demonstration: its name, the difficulty (0 easy .. 3 lunatic) and the
# seconds of play. The recorder reads data00..02 and a data03 packed without the replays, in a
# folder of its own; the real data03 is packed once they are in its staged copy.
set(QF_DEMO_TABLE
    "demo1 1 75"
    "demo2 2 80")

if(TARGET qfdemo)
    set(QF_DEMO_RUN ${CMAKE_BINARY_DIR}/demo-run)
    set(QF_DEMO_COMMANDS
        COMMAND ${CMAKE_COMMAND} -E remove_directory ${QF_DEMO_RUN}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${QF_DEMO_RUN} ${QF_STAGE_DIR_03}/replay
        COMMAND qfdata pack ${QF_STAGE_DIR_03} ${QF_DEMO_RUN}/data03.qmb)
    set(QF_DEMO_FILES qfdemo)
    foreach(n 00 01 02)
        list(APPEND QF_DEMO_COMMANDS
             COMMAND ${CMAKE_COMMAND} -E create_symlink ${CMAKE_BINARY_DIR}/bin/data${n}.qmb
             ${QF_DEMO_RUN}/data${n}.qmb)
        list(APPEND QF_DEMO_FILES ${CMAKE_BINARY_DIR}/bin/data${n}.qmb)
    endforeach()
    foreach(entry ${QF_DEMO_TABLE})
        string(REPLACE " " ";" fields ${entry})
        list(GET fields 0 name)
        list(GET fields 1 difficulty)
        list(GET fields 2 seconds)
        # Mesa's own leaks are no finding of ours here; the tests check ours.
        list(APPEND QF_DEMO_COMMANDS
             COMMAND ${CMAKE_COMMAND} -E chdir ${QF_DEMO_RUN}
             ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy QF_HEADLESS=1 LC_ALL=C
             ASAN_OPTIONS=detect_leaks=0
             $<TARGET_FILE:qfdemo> ${difficulty} ${seconds} ${QF_STAGE_DIR_03}/replay/${name}.qfrep)
    endforeach()
    list(APPEND QF_STAGE_COMMANDS_03 ${QF_DEMO_COMMANDS})
    list(APPEND QF_STAGE_FILES_03 ${QF_DEMO_FILES})
else()
    message(WARNING "qfdemo is not built: the demonstration replays are left out")
endif()
