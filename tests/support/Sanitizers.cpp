// Settings for the sanitizer builds of the tests; unused otherwise.

// Caches that fontconfig keeps for the life of the process: not ours to free.
extern "C" const char*
__lsan_default_suppressions()  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp):
                               // the sanitizer looks for this name
{
    return "leak:libfontconfig.so\n";
}
