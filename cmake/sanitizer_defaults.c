/* Read by AddressSanitizer at start, before ASAN_OPTIONS (which may change any of it).
 *
 * A freed block waits in quarantine so that a later use of it is caught. At the default 256 MB
 * a test that opens a few stores peaks at 600 MB and spends a third of its time faulting in fresh
 * pages; 64 MB still holds every block freed during one command and halves both. */
const char *__asan_default_options(void);
const char *__asan_default_options(void) { return "quarantine_size_mb=64"; }
