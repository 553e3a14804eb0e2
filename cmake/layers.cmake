# The program in four layers, each a library of its own:
#
#   host  <-  search  <-  output  <-  invocation
#
# A layer includes the headers of the layers below it and of itself, never
# of one above: each is compiled against an include folder of its own in
# the build tree that holds links to just those layers, so that an upward
# include fails to build. The host layer's interface (host/host.h,
# host/console.h) has one implementation per platform, picked at link time:
# vtrail_host_posix or vtrail_host_win32 here, the simulated host in the
# tests.

set(VTRAIL_LAYERS host search output invocation)
set(VTRAIL_LAYER_INCLUDES ${PROJECT_BINARY_DIR}/layers)

set(below "")
foreach(layer IN LISTS VTRAIL_LAYERS)
  list(APPEND below ${layer})
  file(MAKE_DIRECTORY ${VTRAIL_LAYER_INCLUDES}/${layer})
  foreach(visible IN LISTS below)
    if(NOT EXISTS ${VTRAIL_LAYER_INCLUDES}/${layer}/${visible})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${visible} ${VTRAIL_LAYER_INCLUDES}/${layer}/${visible}
           SYMBOLIC)
    endif()
  endforeach()
endforeach()

set(VTRAIL_SEARCH_SOURCES
  src/search/arena.cpp
  src/search/candidates.cpp
  src/search/ranking.cpp
  src/search/search_driver.cpp
  src/search/search_state.cpp
  src/search/start_state.cpp)
set(VTRAIL_OUTPUT_SOURCES
  src/output/matches.cpp
  src/output/pick.cpp
  src/output/pick_layout.cpp
  src/output/report.cpp
  src/output/result_script.cpp)
set(VTRAIL_INVOCATION_SOURCES
  src/invocation/command_line.cpp
  src/invocation/configuration.cpp
  src/invocation/cycle.cpp
  src/invocation/options.cpp)
# What every host shares, the simulated one included.
set(VTRAIL_HOST_SHARED_SOURCES
  ${PROJECT_SOURCE_DIR}/src/host/answer_wait.cpp
  ${PROJECT_SOURCE_DIR}/src/host/console.cpp
  ${PROJECT_SOURCE_DIR}/src/host/read_ahead.cpp
  ${PROJECT_SOURCE_DIR}/src/host/shown_text.cpp
  ${PROJECT_SOURCE_DIR}/src/host/skip_patterns.cpp
  ${PROJECT_SOURCE_DIR}/src/host/terminal.cpp)
set(VTRAIL_HOST_POSIX_SOURCES
  ${VTRAIL_HOST_SHARED_SOURCES}
  src/host/bounded_calls_posix.cpp
  src/host/console_posix.cpp
  src/host/held_directories_posix.cpp
  src/host/host_posix.cpp
  src/host/kernel_filesystems_posix.cpp
  src/host/listing_posix.cpp
  src/host/mount_table_posix.cpp
  src/host/ntfs_order.cpp
  src/host/read_ahead_posix.cpp
  src/host/terminal_keys.cpp
  src/host/terminal_posix.cpp)
set(VTRAIL_HOST_WIN32_SOURCES
  ${VTRAIL_HOST_SHARED_SOURCES}
  src/host/bounded_calls_win32.cpp
  src/host/console_win32.cpp
  src/host/host_win32.cpp
  src/host/read_ahead_win32.cpp
  src/host/terminal_win32.cpp)

# Sources of a layer are taken relative to the project.
function(vtrail_layer_library name layer)
  set(sources "")
  foreach(source IN LISTS ARGN)
    if(NOT IS_ABSOLUTE ${source})
      set(source ${PROJECT_SOURCE_DIR}/${source})
    endif()
    list(APPEND sources ${source})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PRIVATE ${VTRAIL_LAYER_INCLUDES}/${layer})
endfunction()

# The three layers above the host as libraries named <layer><suffix>,
# linked in their order, with the given compile options (the fuzzer builds
# its own instrumented copy).
function(vtrail_logic_layers suffix)
  vtrail_layer_library(vtrail_search${suffix} search ${VTRAIL_SEARCH_SOURCES})
  vtrail_layer_library(vtrail_output${suffix} output ${VTRAIL_OUTPUT_SOURCES})
  vtrail_layer_library(vtrail_invocation${suffix} invocation ${VTRAIL_INVOCATION_SOURCES})
  target_link_libraries(vtrail_output${suffix} PUBLIC vtrail_search${suffix})
  target_link_libraries(vtrail_invocation${suffix} PUBLIC vtrail_output${suffix})
  foreach(layer search output invocation)
    target_compile_options(vtrail_${layer}${suffix} PUBLIC ${ARGN})
  endforeach()
endfunction()

# Links a program of the layers above the host to the given host library:
# the layers in order, then the host, whose services the search layer
# calls.
function(vtrail_link_layers target host suffix)
  target_link_libraries(${target} PRIVATE vtrail_invocation${suffix} vtrail_output${suffix}
                                          vtrail_search${suffix} ${host})
endfunction()
