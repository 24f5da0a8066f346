// Linked into the program only in sanitizer builds. The end-to-end tests run
// it under libfaketime, whose clock_gettime would be called by the address
// sanitizer's allocator before libfaketime is ready, and both would wait on
// each other for ever; the allocator needs that clock only to give memory
// back to the system early, so that is turned off.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "allocator_release_to_os_interval_ms=-1"; }
