// The sanitizers' settings of the SANITIZE build, read by their runtimes at start.

extern "C" {

// detect_leaks: LeakSanitizer needs to stop the process's threads the way a
// debugger does; it works on the development machines and in CI.
const char* __asan_default_options() {
  return "abort_on_error=1:halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:"
         "check_initialization_order=1:strict_init_order=1:strict_string_checks=1";
}

const char* __ubsan_default_options() { return "abort_on_error=1:halt_on_error=1:print_stacktrace=1"; }

}  // extern "C"
