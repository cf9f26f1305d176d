# The helpers tests, benchmarks and the long-running programs share: waiting in
# the event loop, what the process costs, pseudo-terminals, kv27-sim as a
# child, opening a port as a user does. Included by tests/support and bench:
# whichever comes first defines it.
if(NOT TARGET kv27_livesupport)
  set(_support ${CMAKE_CURRENT_LIST_DIR})
  add_library(kv27_livesupport STATIC
    ${_support}/EventCounter.cpp
    ${_support}/EventLoop.cpp
    ${_support}/PgServer.cpp
    ${_support}/PortPanel.cpp
    ${_support}/ProcessCost.cpp
    ${_support}/PtyPair.cpp
    ${_support}/SimProcess.cpp
  )
  target_include_directories(kv27_livesupport PUBLIC ${PROJECT_SOURCE_DIR}/src ${_support})
  target_link_libraries(kv27_livesupport PUBLIC kv27_console Qt6::Widgets util)
endif()
