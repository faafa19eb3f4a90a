// Where this implementation has to choose what Apple does, each point under
// the id of the Mac probe's row (e2e/probe) that confirms or corrects it.
// The code that makes a choice names its row here.
#pragma once

namespace standins {

// lone-surrogate: CFStringGetBytes, given no loss byte, stops at a UTF-16
// unit that is half of no pair within the range, as it stops at any
// character the encoding cannot carry, and reports what it converted
// before it. Given a loss byte, that byte stands for the unit.

// The Accessibility, keyboard and workspace calls answer as the simulated
// desktop does (platform/sim/calls.h, the scenario format's exact
// semantics), so that what it chooses is chosen here too:
//
// default-timeout: an element's messaging timeout, until one is set on it,
// is 6 s (platform::sim::defaultTimeout); setting 0 restores it.
//
// timeout-reaches-children: no. A timeout set on an element holds for every
// reference to that element, not for the elements read from it.
//
// modal-press: a press whose action runs a modal loop (a rule with `stall`)
// is performed, and answered only at the element's messaging timeout, with
// -25204.
//
// stale-enabled: AXEnabled reads as the scenario stores it at the moment of
// the read; a menu item that the application updates only when its menu
// opens is the scenario's to play.
//
// press-disabled: AXPress on an element whose AXEnabled is false is
// performed like any other: success when the element lists the action, and
// its press rules fire; a scenario in which a disabled item does nothing
// says so in the rules' `if`.
//
// bundle-id-direct: a running application's bundle identifier is the one
// the workspace lists it with (the scenario's `bundle`), or none.
//
// activate-background: activation asked by a program in the background
// succeeds and does as asked.
//
// keys-background: keyboard events posted to a pid reach that application
// whether it is frontmost or not.
//
// tcc-responsible: the trust check answers with the scenario's `trusted`,
// which stands for the responsible process (Premiere, or Terminal).
//
// trust-prompt: the check with the prompt option answers at once, with the
// trust as it stands before any answer to the prompt; the option counts
// only as the CFBoolean true (AXIsProcessTrustedWithOptions).

}  // namespace standins
