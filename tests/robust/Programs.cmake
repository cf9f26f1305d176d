# kv27-soak and kv27-flood, shared by tests/robust and bench: whichever folder
# comes first defines them.
if(NOT TARGET kv27-soak)
  set(_robust ${CMAKE_CURRENT_LIST_DIR})
  add_library(kv27_robustlive STATIC ${_robust}/LiveConsole.cpp)
  target_include_directories(kv27_robustlive PUBLIC ${_robust})
  target_link_libraries(kv27_robustlive PUBLIC kv27_console)

  add_executable(kv27-soak ${_robust}/Soak.cpp)
  target_link_libraries(kv27-soak PRIVATE kv27_robustlive kv27_simpty)

  add_executable(kv27-flood ${_robust}/FloodRun.cpp ${PROJECT_SOURCE_DIR}/tests/support/SimProcess.cpp)
  target_include_directories(kv27-flood PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(kv27-flood PRIVATE kv27_robustlive)
  target_compile_definitions(kv27-flood PRIVATE KV27_SIM_PATH="$<TARGET_FILE:kv27-sim>")
  add_dependencies(kv27-flood kv27-sim)
endif()
