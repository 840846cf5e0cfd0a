// The one source of each target that compiles a shared precompiled header.
