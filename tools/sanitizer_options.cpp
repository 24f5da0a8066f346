// Linked into every program of the address-sanitizer build. The allocator
// would ask the clock to give memory back to the system early; under a clock
// preload that looks up the C library's clock first (libfaketime does), that
// lookup allocates while the allocator holds its lock, and the program waits
// for ever before main. Giving memory back early is not needed in a test
// build, so it is turned off.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "allocator_release_to_os_interval_ms=-1"; }
