// When the client starts the module, it draws one number from 0 to 99 and
// traces it: a first sign in the trace that the generator is seeded and
// drawing.
#pragma once

#include "dice/trace.h"
#include "random/dice_random.h"

namespace talorvex {

void traceStartUpDraw(DiceRandom& random, const Trace& trace);

}  // namespace talorvex
