// Where this implementation has to choose what Apple does, each point under
// the id of the Mac probe's row (e2e/probe) that confirms or corrects it.
// The code that makes a choice names its row here.
#pragma once

namespace standins {

// lone-surrogate: CFStringGetBytes, given no loss byte, stops at a UTF-16
// unit that is half of no pair within the range, as it stops at any
// character the encoding cannot carry, and reports what it converted
// before it. Given a loss byte, that byte stands for the unit.

}  // namespace standins
