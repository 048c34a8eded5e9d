# Generated sources: the formula parser (Bison) and scanner (Flex).
#
# Included from the top-level CMakeLists.txt, this file sets
# VESK_GENERATED_SOURCES and VESK_GENERATED_INCLUDE_DIR.  Run in script mode
# (cmake -DVESK_PARSER_IN=... -DVESK_PARSER_OUT=... -P generated.cmake) it
# adjusts the parser that Bison wrote so that its traces and symbol names
# read as the project's own: traces show symbol names as declared (quoted
# names keep their quotes), a reduction prints the stack once the rule's
# symbols are popped (and nothing else prints it), a token read continues
# on the "Reading a token: " line, and the end marker and the undefined
# token are named "$end" and "$undefined".  Each edit must apply exactly
# once, so a Bison whose skeleton differs stops the build here instead of
# producing a parser that traces differently.

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${VESK_PARSER_IN}" text)

  function(vesk_edit_once from to)
    string(FIND "${text}" "${from}" first)
    string(FIND "${text}" "${from}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
      message(FATAL_ERROR
        "generated parser: expected exactly one occurrence of:\n${from}")
    endif()
    string(REPLACE "${from}" "${to}" edited "${text}")
    set(text "${edited}" PARENT_SCOPE)
  endfunction()

  vesk_edit_once(
    "    YYCDEBUG << \"Entering state \" << int (yystack_[0].state) << '\\n';\n    YY_STACK_PRINT ();\n"
    "    YYCDEBUG << \"Entering state \" << int (yystack_[0].state) << '\\n';\n")
  vesk_edit_once(
    "YYCDEBUG << \"Reading a token\\n\";"
    "YYCDEBUG << \"Reading a token: \";")
  vesk_edit_once(
    "      yypop_ (yylen);\n      yylen = 0;\n\n      // Shift the result of the reduction.\n"
    "      yypop_ (yylen);\n      yylen = 0;\n      YY_STACK_PRINT ();\n\n      // Shift the result of the reduction.\n")
  vesk_edit_once(
    "    yypop_ (yylen);\n    yylen = 0;\n    YY_STACK_PRINT ();\n    goto yyerrlab1;\n"
    "    yypop_ (yylen);\n    yylen = 0;\n    goto yyerrlab1;\n")
  vesk_edit_once(
    "        yypop_ ();\n        YY_STACK_PRINT ();\n      }\n"
    "        yypop_ ();\n      }\n")
  vesk_edit_once(
    "    yypop_ (yylen);\n    YY_STACK_PRINT ();\n    while (1 < yystack_.size ())\n"
    "    yypop_ (yylen);\n    while (1 < yystack_.size ())\n")
  vesk_edit_once(
    "<< ' ' << yysym.name () << \" (\""
    "<< ' ' << yytname_[yykind] << \" (\"")
  vesk_edit_once(
    "\"\\\"end of file\\\"\", \"error\", \"\\\"invalid token\\\"\","
    "\"$end\", \"error\", \"$undefined\",")

  file(WRITE "${VESK_PARSER_OUT}" "${text}")
  return()
endif()

find_package(BISON 3.8 REQUIRED)
find_package(FLEX 2.6 REQUIRED)

set(VESK_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/generated)
set(vesk_parser_dir ${VESK_GENERATED_INCLUDE_DIR}/parser)
file(MAKE_DIRECTORY ${vesk_parser_dir})

BISON_TARGET(vesk_ltlparse ${PROJECT_SOURCE_DIR}/src/parser/ltlparse.yy
  ${vesk_parser_dir}/ltlparse_bison.cc
  DEFINES_FILE ${vesk_parser_dir}/ltlparse.hh
  COMPILE_FLAGS "-Wall")

add_custom_command(
  OUTPUT ${vesk_parser_dir}/ltlparse.cc
  COMMAND ${CMAKE_COMMAND}
    -DVESK_PARSER_IN=${BISON_vesk_ltlparse_OUTPUT_SOURCE}
    -DVESK_PARSER_OUT=${vesk_parser_dir}/ltlparse.cc
    -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${BISON_vesk_ltlparse_OUTPUT_SOURCE} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Adjusting the traces of the formula parser"
  VERBATIM)

FLEX_TARGET(vesk_ltlscan ${PROJECT_SOURCE_DIR}/src/parser/ltlscan.ll
  ${vesk_parser_dir}/ltlscan.cc)
ADD_FLEX_BISON_DEPENDENCY(vesk_ltlscan vesk_ltlparse)

set(VESK_GENERATED_SOURCES
  ${vesk_parser_dir}/ltlparse.cc
  ${vesk_parser_dir}/ltlparse.hh
  ${FLEX_vesk_ltlscan_OUTPUTS})

# The generated code is not ours to tidy: keep its warnings quiet, and only
# there.
set_source_files_properties(
  ${vesk_parser_dir}/ltlparse.cc ${FLEX_vesk_ltlscan_OUTPUTS}
  PROPERTIES COMPILE_OPTIONS "-w")
