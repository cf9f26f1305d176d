# The helpers tests, benchmarks and the long-running programs share: waiting in
# the event loop, what the process costs, pseudo-terminals, kv27-sim as a
# child, opening a port as a user does. Included by tests/support and bench:
# whichever comes first defines it.
if(NOT TARGET kv27_livesupport)
  set(_support ${CMAKE_CURRENT_LIST_DIR})
  # The programs a test runs beside it, in plain C++ for tests without Qt:
  # kv27-sim as a child, ser2net as a real device server in front of it.
  add_library(kv27_devicesupport STATIC
    ${_support}/SimProcess.cpp
    ${_support}/Ser2Net.cpp
  )
  target_include_directories(kv27_devicesupport PUBLIC ${_support})
  target_compile_features(kv27_devicesupport PUBLIC cxx_std_20)
  set_target_properties(kv27_devicesupport PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  add_library(kv27_livesupport STATIC
    ${_support}/EventCounter.cpp
    ${_support}/EventLoop.cpp
    ${_support}/PgServer.cpp
    ${_support}/PortPanel.cpp
    ${_support}/ProcessCost.cpp
    ${_support}/PtyPair.cpp
  )
  target_include_directories(kv27_livesupport PUBLIC ${PROJECT_SOURCE_DIR}/src ${_support})
  target_link_libraries(kv27_livesupport PUBLIC kv27_devicesupport kv27_console Qt6::Widgets util)
endif()
