/*
 * Draws one value from 0 to 99 at start-up and writes it to the trace.
 */
#include "plugin/start_up.h"

namespace talorvex {

void traceStartUpDraw(DiceRandom& random, const Trace& trace) {
    trace.write("RandomNumber Test: ", random.uniformInt(0, 99), "\n");
}

}  // namespace talorvex
