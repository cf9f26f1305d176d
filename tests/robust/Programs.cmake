# kv27-soak and kv27-flood, which the robustness tests run briefly and
# bench/soak and bench/flood run longer.
include(${PROJECT_SOURCE_DIR}/tests/support/Support.cmake)

add_executable(kv27-soak ${CMAKE_CURRENT_LIST_DIR}/Soak.cpp)
target_link_libraries(kv27-soak PRIVATE kv27_livesupport kv27_simpty)

add_executable(kv27-flood ${CMAKE_CURRENT_LIST_DIR}/FloodRun.cpp)
target_link_libraries(kv27-flood PRIVATE kv27_livesupport)
target_compile_definitions(kv27-flood PRIVATE KV27_SIM_PATH="$<TARGET_FILE:kv27-sim>")
add_dependencies(kv27-flood kv27-sim)
