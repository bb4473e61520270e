# The default data set: each assets/dataNN folder becomes bin/dataNN.qmb, packed by our own tool.
set(QF_ARCHIVES)
foreach(n 00 01 02 03)
    set(src ${CMAKE_SOURCE_DIR}/assets/data${n})
    set(out ${CMAKE_BINARY_DIR}/bin/data${n}.qmb)
    file(GLOB_RECURSE members CONFIGURE_DEPENDS ${src}/*)
    add_custom_command(
        OUTPUT ${out}
        COMMAND qfdata pack ${src} ${out}
        DEPENDS qfdata ${members}
        COMMENT "Packing data${n}.qmb"
        VERBATIM)
    list(APPEND QF_ARCHIVES ${out})
endforeach()
add_custom_target(qf_assets ALL DEPENDS ${QF_ARCHIVES})
