# Building the libFuzzer targets of the fuzz-*.sh checks, from the source root, with the
# clang flags the sourcing script keeps in its array `flags`.

# clang++, through ccache when there is one: the sources are named relative to the root
# and the folder is not hashed (the debug information holds it), so a clone in another
# folder hits what an earlier run compiled.
if command -v ccache >/dev/null; then
  fuzz_cxx=(env CCACHE_NOHASHDIR=true ccache clang++)
else
  fuzz_cxx=(clang++)
fi

# fuzz_archive ARCHIVE SOURCE...: compiles each source once, as many at a time as there
# are cores, into the static library ARCHIVE.
fuzz_archive() {
  local archive=$1
  shift
  local obj=${archive%.a}-obj
  rm -rf "$obj"
  mkdir -p "$obj"
  FUZZ_CXX="${fuzz_cxx[*]}" FUZZ_FLAGS="${flags[*]}" FUZZ_OBJ="$obj" \
    xargs -0 -P "$(nproc)" -I{} sh -c \
    'o="$FUZZ_OBJ/$(echo "{}" | tr / _).o"; $FUZZ_CXX $FUZZ_FLAGS -c "{}" -o "$o"' < <(printf '%s\0' "$@") ||
    return 1
  rm -f "$archive"
  ar rcs "$archive" "$obj"/*.o
}

# fuzz_program PROGRAM MAIN LINK_INPUT...: compiles the fuzzer's MAIN and links it with the
# archives and libraries that follow.
fuzz_program() {
  local program=$1 main=$2
  shift 2
  "${fuzz_cxx[@]}" "${flags[@]}" -c "$main" -o "$program.o" &&
    clang++ "${flags[@]}" "$program.o" "$@" -o "$program"
}
