// The test executables share the precompiled header of the target built from
// this file; the support library supplies its main().
