# Helpers shared by the folders' build files.

# Collects the sources of a folder. Units are added by creating files, so
# several people can add units without touching a shared list.
function(vz_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# vz_add_gtest(NAME n SOURCES ... [LIBS ...] [GUI] [OWN_MAIN] [LABELS label] [TIMEOUT s])
# GUI tests run on Qt's offscreen platform and carry the label "gui" so the
# sanitizer build can leave them out.
function(vz_add_gtest)
  cmake_parse_arguments(T "GUI;OWN_MAIN" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(T_GUI AND NOT VZ_BUILD_GUI)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} vz_testsupport GTest::gtest GTest::gmock vz_warnings)
  if(NOT T_OWN_MAIN)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  # One label only: a list would be split into separate properties by the
  # discovery script. GUI tests carry "gui"; the others their area's name.
  if(T_LABELS)
    list(GET T_LABELS 0 labels)
  else()
    set(labels ${T_NAME})
  endif()
  set(env "VZ_TEST_AREA=${T_NAME}")
  if(T_GUI)
    set(labels gui)
    set(env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# vz_add_tz_runs(NAME test [GUI]): runs a whole test program of
# vz_add_gtest once more under each of two time zones far from UTC on
# either side, for code that mixes Unix, local and monotonic time.
function(vz_add_tz_runs)
  cmake_parse_arguments(Z "GUI" "NAME" "" ${ARGN})
  if(NOT TARGET ${Z_NAME})
    return()
  endif()
  foreach(tz Asia/Shanghai America/New_York)
    string(REPLACE "/" "_" tag ${tz})
    set(env "TZ=${tz}" "VZ_TEST_AREA=${Z_NAME}")
    set(label ${Z_NAME})
    if(Z_GUI)
      list(APPEND env "QT_QPA_PLATFORM=offscreen")
      set(label gui)
    endif()
    add_test(NAME ${Z_NAME}.TZ_${tag} COMMAND ${Z_NAME})
    set_tests_properties(${Z_NAME}.TZ_${tag} PROPERTIES ENVIRONMENT "${env}" LABELS ${label} TIMEOUT 600)
  endforeach()
endfunction()

# vz_add_fuzzer(NAME n SOURCES ... [LIBS ...] [CORPUS dir])
# The seed corpus defaults to corpus/<name> beside the build file.
# With VZ_FUZZ on clang the target is a libFuzzer binary (and everything it
# links was compiled with -fsanitize=fuzzer-no-link, see the top-level build
# file); otherwise it gets a small driver that replays the seed corpus, so
# every build exercises it.
function(vz_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} vz_warnings)
  if(VZ_FUZZ)
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
  endif()
  if(NOT F_CORPUS)
    set(F_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${F_NAME})
  endif()
  file(MAKE_DIRECTORY ${F_CORPUS})
  if(VZ_FUZZ)
    # A bounded run; new inputs land in a scratch folder, the seeds stay put.
    set(scratch ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}_found)
    file(MAKE_DIRECTORY ${scratch})
    add_test(NAME ${F_NAME}_fuzz COMMAND ${F_NAME} -max_total_time=${VZ_FUZZ_SECONDS}
             -timeout=10 -rss_limit_mb=2048 ${scratch} ${F_CORPUS})
    set_tests_properties(${F_NAME}_fuzz PROPERTIES LABELS fuzz TIMEOUT 300)
  else()
    add_test(NAME ${F_NAME}_corpus COMMAND ${F_NAME} ${F_CORPUS})
    set_tests_properties(${F_NAME}_corpus PROPERTIES LABELS fuzz)
  endif()
endfunction()

# vz_sdk_lang_beside(target): copies the SDK's language files into
# "vzSDKLanguage" beside a program that links the SDK statically (its
# language manager looks beside the module holding its code), so the SDK's
# windows are labelled in tests as in a host of the shared library.
function(vz_sdk_lang_beside target)
  if(NOT TARGET ${target})
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/resources/sdklang
            $<TARGET_FILE_DIR:${target}>/vzSDKLanguage VERBATIM)
endfunction()

# vz_lang_files(target source_folder output_folder): a target that copies the
# language files (*.ini) of a folder into output_folder; the source files are
# left in <target>_FILES for the install rule.
function(vz_lang_files target source output)
  file(GLOB files CONFIGURE_DEPENDS ${source}/*.ini)
  set(outputs)
  foreach(lang IN LISTS files)
    get_filename_component(name ${lang} NAME)
    add_custom_command(OUTPUT ${output}/${name} DEPENDS ${lang}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${lang} ${output}/${name} VERBATIM)
    list(APPEND outputs ${output}/${name})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
  set(${target}_FILES ${files} PARENT_SCOPE)
endfunction()
