# nl_folder_library(<folder> [deps...]): a library nl_<folder> from every .cpp of
# src/<folder>/ and its sub-folders. They are object libraries: game classes register
# themselves by static initialisers, which an archive would drop when nothing names them.
function(nl_folder_library folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  set(deps ${ARGN})
  list(TRANSFORM deps PREPEND nl_)
  if(srcs)
    add_library(nl_${folder} OBJECT ${srcs})
    target_link_libraries(nl_${folder} PUBLIC ${deps})
  else()
    add_library(nl_${folder} OBJECT ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(nl_${folder} PUBLIC ${deps})
  endif()
  target_include_directories(nl_${folder} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

# nl_test_folder(<folder>): one GoogleTest executable per folder of tests/.
function(nl_test_folder folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${folder} ${srcs})
  target_link_libraries(test_${folder} PRIVATE ${NL_GAME_LINK} nl_testsupport GTest::gtest_main GTest::gmock)
  gtest_discover_tests(test_${folder} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} DISCOVERY_TIMEOUT 60)
endfunction()
