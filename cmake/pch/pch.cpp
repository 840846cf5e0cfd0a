// The source of the target that compiles a shared precompiled header.
