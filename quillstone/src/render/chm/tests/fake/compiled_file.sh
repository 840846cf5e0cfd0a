# Sourced by the fake compilers: `compiled` is the project's "Compiled File=" value.
compiled=$(sed -n 's/^Compiled File=\(.*\)\r$/\1/p' "$1")
write_chm() { printf 'ITSF fake help file of %s\n' "$1" >"$compiled"; }
