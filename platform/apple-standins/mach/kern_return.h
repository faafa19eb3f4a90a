// Stand-in for the part of <mach/kern_return.h> that this project uses, for
// the syntax and type check on Linux; it declares only.
#pragma once

extern "C" {

// kern_return_t, KERN_SUCCESS, KERN_ABORTED.
typedef int kern_return_t;
#define KERN_SUCCESS 0
#define KERN_ABORTED 14

}  // extern "C"
