# Finds the BuDDy BDD package (Debian's libbdd-dev) and defines the imported
# target BuDDy::BuDDy: its library and the directory of bdd.h.
#
# The library's build uses this module, and so does the installed package
# (vesk-config.cmake installs it beside itself), so that a project linking
# vesk::vesk finds BuDDy on its own machine instead of inheriting the paths
# of the machine that built vesk.  BDD_LIBRARY and BDD_INCLUDE_DIR are cache
# entries: set them to use a BuDDy installed elsewhere.

find_path(BDD_INCLUDE_DIR NAMES bdd.h)
find_library(BDD_LIBRARY NAMES bdd)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(BuDDy
  REQUIRED_VARS BDD_LIBRARY BDD_INCLUDE_DIR)

if(BuDDy_FOUND AND NOT TARGET BuDDy::BuDDy)
  add_library(BuDDy::BuDDy UNKNOWN IMPORTED)
  set_target_properties(BuDDy::BuDDy PROPERTIES
    IMPORTED_LOCATION "${BDD_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${BDD_INCLUDE_DIR}")
endif()
