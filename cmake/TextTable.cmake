# The text table is generated from every src/**/*.tt (Texts.tt per folder, or one per area): a scrambled block compiled into the
# program and a header of named offsets.
set(QF_TEXT_TABLE_SOURCE ${QF_GENERATED_DIR}/Data/TextTableData.cpp)
set(QF_TEXT_TABLE_HEADER ${QF_GENERATED_DIR}/Data/TextIds.h)

function(qf_generate_text_table)
    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.tt)
    list(SORT inputs)
    add_custom_command(
        OUTPUT ${QF_TEXT_TABLE_SOURCE} ${QF_TEXT_TABLE_HEADER}
        COMMAND qftextgen ${QF_TEXT_TABLE_HEADER} ${QF_TEXT_TABLE_SOURCE} ${inputs}
        DEPENDS qftextgen ${inputs}
        COMMENT "Generating the text table"
        VERBATIM)
    add_custom_target(qf_text_table DEPENDS ${QF_TEXT_TABLE_SOURCE} ${QF_TEXT_TABLE_HEADER})
endfunction()
