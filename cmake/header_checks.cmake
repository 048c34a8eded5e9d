# Header checks of the test build: every public header of src/ compiles
# alone (and twice in a row, behind its guard), and all of them compile
# together in one unit, so that no two of them declare one name in two ways.
#
# The units are written at configure time from the headers found under
# src/.  The glob is checked again at every build, so a header added or
# removed reconfigures the checks, and a unit is rewritten only when its
# text changes.  The units are the sources of one object library: nothing
# is linked or run, but a header that does not compile fails the build.
#
#   vesk_add_header_checks(<target>)

# Headers under src/ that are not public, with why:
# - parser/scanner.hh: the contract between the generated parser, the
#   generated scanner and parse.cc, made of the generated parser's own
#   types; the library's entry point is parser/parse.hh.
# - fasttgbaalgos/ec/concur/lockfree_table_internal.hh: the operations the
#   units of the lock-free table share among themselves; users include
#   lockfree_table.hh.
set(VESK_PRIVATE_HEADERS
  parser/scanner.hh
  fasttgbaalgos/ec/concur/lockfree_table_internal.hh)

function(vesk_add_header_checks target)
  set(src ${PROJECT_SOURCE_DIR}/src)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target})
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${src}
    ${src}/*.hh ${src}/*.hpp ${src}/*.h)
  list(SORT headers)
  list(REMOVE_ITEM headers ${VESK_PRIVATE_HEADERS})
  # The driver's headers are those of the library vesk_driver, which other
  # programs (the fuzz targets) link; without it they are not checked.
  if(TARGET vesk_driver)
    set(library vesk_driver)
  else()
    list(FILTER headers EXCLUDE REGEX "^driver/")
    set(library vesk)
  endif()

  set(units "")
  set(together "")
  foreach(header ${headers})
    set(unit ${out}/alone/${header}.cc)
    file(CONFIGURE OUTPUT ${unit}
      CONTENT "#include \"${header}\"\n#include \"${header}\"\n")
    list(APPEND units ${unit})
    string(APPEND together "#include \"${header}\"\n")
  endforeach()
  set(unit ${out}/together.cc)
  file(CONFIGURE OUTPUT ${unit} CONTENT "${together}")
  list(APPEND units ${unit})

  # The units of headers that are gone would only confuse a reader of the
  # build tree.
  file(GLOB_RECURSE written ${out}/*.cc)
  foreach(old ${written})
    if(NOT old IN_LIST units)
      file(REMOVE ${old})
    endif()
  endforeach()

  add_library(${target} OBJECT ${units})
  target_link_libraries(${target} PRIVATE ${library})
endfunction()
