# The version header: one INTERFACE target that the programs link to reach it.
configure_file(${CMAKE_CURRENT_LIST_DIR}/BlinkvaleVersion.h.in
               ${CMAKE_BINARY_DIR}/generated/BlinkvaleVersion.h @ONLY)
add_library(blinkvale_version INTERFACE)
target_include_directories(blinkvale_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
