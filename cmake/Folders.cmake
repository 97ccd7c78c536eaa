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

# nl_game_libraries(): the game's folder libraries after nl_engine, in the order they may
# include one another, and NL_GAME_LIBS naming them all (the desktop and the browser builds alike).
macro(nl_game_libraries)
  nl_folder_library(kits engine)
  nl_folder_library(levelflow engine kits)
  nl_folder_library(menu engine kits levelflow)
  nl_folder_library(player engine kits levelflow)
  nl_folder_library(interaction engine kits levelflow player)
  nl_folder_library(ai engine kits levelflow player interaction)
  nl_folder_library(triggers engine kits levelflow player interaction)
  nl_folder_library(demo engine kits)
  set(NL_GAME_LIBS nl_engine nl_kits nl_levelflow nl_menu nl_player nl_interaction nl_ai nl_triggers nl_demo)
endmacro()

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
