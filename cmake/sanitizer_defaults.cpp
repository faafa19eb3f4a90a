// The sanitizers' settings of the SANITIZE build, read by their runtimes at start.

extern "C" {

// LeakSanitizer is on by AddressSanitizer's default on Linux (it stops the
// process's threads the way a debugger does, which works on the development
// machines and in CI); Apple's runtime has none, so it is not named here.
const char* __asan_default_options() {
  return "abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=1:"
         "check_initialization_order=1:strict_init_order=1:strict_string_checks=1";
}

const char* __ubsan_default_options() { return "abort_on_error=1:halt_on_error=1:print_stacktrace=1"; }

}  // extern "C"
