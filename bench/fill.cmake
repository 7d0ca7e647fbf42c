# bench_fill: one paint of the background fill at the wizard's overlay size (445 x 417),
# for every kind of fill: repainted with unchanged settings, and the first paint after a
# change.
if(TARGET kx_marquee)
  add_executable(bench_fill ${CMAKE_CURRENT_LIST_DIR}/bench_fill.cpp)
  target_link_libraries(bench_fill PRIVATE kx_marquee benchmark::benchmark)
endif()
