// Where this implementation has to choose what Apple does, each point under
// the id of the Mac probe's row (e2e/probe) that confirms or corrects it.
// The code that makes a choice names its row here. A row that does not
// hold corrects the choice under it: the simulated desktop, and the code
// written against it, change with it.
#pragma once

namespace standins {

// lone-surrogate: CFStringGetBytes, given no loss byte, stops at a UTF-16
// unit that is half of no pair within the range, as it stops at any
// character the encoding cannot carry, and reports what it converted
// before it. Given a loss byte, that byte stands for the unit. (The row
// records the UTF-16 units that arrive through Accessibility, whatever they
// are, and the bytes the boundary makes of them.)

// clock: mach_timebase_info is 3000/3 here, a tick a microsecond, which is
// neither Intel's 1/1 nor Apple silicon's 125/3 (the row prints the Mac's);
// mach_wait_until ends exactly at its deadline, where the row measures how
// far a 100 ms platform::sleep overshoots.

// The Accessibility, keyboard and workspace calls answer as the simulated
// desktop does (platform/sim/calls.h, the scenario format's exact
// semantics), so that what it chooses is chosen here too:
//
// default-timeout: an element's messaging timeout, until one is set on it,
// is 6 s (platform::sim::defaultTimeout); setting 0 restores it. So it is
// for an element made while the application hangs.
//
// timeout-reaches-children: no. A timeout set on an element does not hold
// for the elements read from it.
//
// timeout-per-element: a timeout set on an element holds for every
// reference to that element (equal by CFEqual), not only for the reference
// it was set through.
//
// modal-press: a press whose action runs a modal loop (a rule with `stall`)
// is performed, its rules fire at once, and it is answered only at the
// element's messaging timeout, with -25204. Other calls are not made while
// it is pending (one thread), so the row's reads during the press say only
// whether a Mac could answer them.
//
// stale-enabled: AXEnabled reads as the scenario stores it at the moment of
// the read, and reading it changes nothing (press-stale counts whether a
// read makes AppKit validate); a menu item that the application updates
// only when its menu opens is the scenario's to play.
//
// press-disabled, press-stale: AXPress on an element whose AXEnabled is
// false is performed like any other: success when the element lists the
// action, and its press rules fire; a scenario in which a disabled item
// does nothing says so in the rules' `if`. press-disabled measures an item
// that cannot run, press-stale one that reads disabled but could.
//
// windows-none: an application without windows answers AXWindows with an
// empty array; every read on a closed window fails with -25202.
// windows-ordered-out: a scenario's window closes; there is no window off
// the screen and alive, which the row says whether a Mac lists.
//
// bundle-id-direct: a running application's bundle identifier is the one
// the workspace lists it with (the scenario's `bundle`), or none.
//
// activate-background: activation asked by a program in the background
// succeeds and does as asked.
//
// keys-background: keyboard events posted to a pid reach that application
// and act (the scenario's key rules fire), whether it is frontmost or not
// and whichever of its windows is key; CGPreflightPostEventAccess answers
// true (the row, and trust-ad-hoc, print what a Mac answers).
//
// tcc-responsible: the trust check answers with the scenario's `trusted`,
// which stands for the responsible process (Premiere, or Terminal).
//
// trust-prompt: the check with the prompt option answers at once, with the
// trust as it stands before any answer to the prompt; the option counts
// only as the CFBoolean true (AXIsProcessTrustedWithOptions).
//
// The rows premiere-windows, premiere-synchronize and premiere-shortcuts
// confirm or correct what the scenarios play of Premiere (README: Open
// risks), and runner what the workflow's grant step expects; none of them
// is a choice of this implementation.

}  // namespace standins
