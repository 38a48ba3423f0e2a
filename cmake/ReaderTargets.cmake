# Helpers shared by every folder of the tree.

# reader_library(NAME DIR LIBS...): a static library of every .cpp/.h below
# DIR, for the platform layers and the page renderer, which have no layers
# inside. Includes are rooted at src.
function(reader_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN})
  string(REPLACE "_" "." dotted ${name})
  target_compile_definitions(${name} PRIVATE READER_LOG_CATEGORY="kelbrin.${dotted}")
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${dir})
  set_property(GLOBAL APPEND PROPERTY READER_LAYER_NAMES ${name})
  set_property(GLOBAL PROPERTY READER_LAYER_${name}_TREES ${rel})
  set_property(GLOBAL PROPERTY READER_LAYER_${name}_DEPS ${ARGN})
endfunction()

# reader_layer(NAME LEVEL n FOLDERS f... FILES f... LAYERS l... LIBS l...):
# one layer of the reader library. FOLDERS and FILES are relative to the
# current source folder; a folder brings its own .cpp/.h files, not those of
# its subfolders. The layers below are linked PRIVATE, so that a layer's users
# do not reach them through it; LIBS (platform layers, Qt) are PUBLIC.
function(reader_layer name)
  cmake_parse_arguments(L "" "LEVEL" "FOLDERS;FILES;LAYERS;LIBS" ${ARGN})
  set(sources)
  foreach(folder ${L_FOLDERS})
    file(GLOB found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h")
    list(APPEND sources ${found})
  endforeach()
  foreach(f ${L_FILES})
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_LIBS} PRIVATE ${L_LAYERS})
  string(REGEX REPLACE "^reader_" "" short ${name})
  target_compile_definitions(${name} PRIVATE READER_LOG_CATEGORY="kelbrin.${short}")
  file(RELATIVE_PATH base ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(folders)
  foreach(folder ${L_FOLDERS})
    list(APPEND folders ${base}/${folder})
  endforeach()
  set(files)
  foreach(f ${L_FILES})
    list(APPEND files ${base}/${f})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY READER_LAYER_NAMES ${name})
  set_property(GLOBAL PROPERTY READER_LAYER_${name}_FOLDERS ${folders})
  set_property(GLOBAL PROPERTY READER_LAYER_${name}_FILES ${files})
  set_property(GLOBAL PROPERTY READER_LAYER_${name}_DEPS ${L_LAYERS} ${L_LIBS})
endfunction()

# Writes build/layers.json, the map of every layer for tools/check_layers.py,
# and runs the check as part of every build.
function(reader_write_layer_map)
  get_property(names GLOBAL PROPERTY READER_LAYER_NAMES)
  set(json "{")
  set(sep "")
  foreach(name ${names})
    foreach(kind TREES FOLDERS FILES DEPS)
      get_property(${kind} GLOBAL PROPERTY READER_LAYER_${name}_${kind})
      set(q_${kind} "")
      set(s "")
      foreach(item ${${kind}})
        string(APPEND q_${kind} "${s}\"${item}\"")
        set(s ", ")
      endforeach()
    endforeach()
    string(APPEND json "${sep}\n  \"${name}\": {\"trees\": [${q_TREES}], \"folders\": [${q_FOLDERS}], \"files\": [${q_FILES}], \"deps\": [${q_DEPS}]}")
    set(sep ",")
  endforeach()
  string(APPEND json "\n}\n")
  file(WRITE ${PROJECT_BINARY_DIR}/layers.json "${json}")
  add_custom_target(check_layers ALL
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tools/check_layers.py ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/layers.json
    COMMENT "Checking that includes follow the layers"
    VERBATIM)
endfunction()

# reader_test(NAME SOURCES... LIBS ...): one Qt Test executable registered with CTest.
# GUI tests run on the offscreen platform (the web engine, run as root in CI,
# without its sandbox and GPU); each test gets the source and build
# folders through the environment so that fixtures can be found.
function(reader_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;READER_SOURCE_DIR=${PROJECT_SOURCE_DIR};READER_BUILD_DIR=${PROJECT_BINARY_DIR};ASAN_OPTIONS=detect_leaks=0;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt.
function(reader_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
