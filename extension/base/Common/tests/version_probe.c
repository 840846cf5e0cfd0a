/* Returns a constant 0 from a C function without parameters. */
int corvane_version_probe(void) { return 0; }
