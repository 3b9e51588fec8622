# Compiles every Windows backend of src/platform with mingw-w64 and links the
# vault probe against the ones it uses. Run by ctest:
#   cmake -DCXX=x86_64-w64-mingw32-g++ -DSOURCE_DIR=... -DOUT_DIR=... -P build.cmake
file(MAKE_DIRECTORY "${OUT_DIR}")
set(flags -std=c++23 -Wall -Wextra -Werror -O1 "-I${SOURCE_DIR}/src")

file(GLOB backends "${SOURCE_DIR}/src/platform/*_windows.cpp")
foreach(source ${backends})
  get_filename_component(name "${source}" NAME_WE)
  execute_process(COMMAND "${CXX}" ${flags} -c "${source}" -o "${OUT_DIR}/${name}.o" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name}_windows.cpp does not compile for Windows")
  endif()
endforeach()

execute_process(
  COMMAND "${CXX}" ${flags}
    "${SOURCE_DIR}/tests/windows/vault_probe.cpp"
    "${SOURCE_DIR}/src/storage/credential_vault.cpp"
    "${SOURCE_DIR}/src/storage/data_folder.cpp"
    "${SOURCE_DIR}/src/base/utf8.cpp"
    "${OUT_DIR}/credential_store_windows.o"
    "${OUT_DIR}/known_folders_windows.o"
    -o "${OUT_DIR}/vault_probe.exe" -static -ladvapi32 -lshell32 -lole32 -luuid
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the vault probe does not link for Windows")
endif()
