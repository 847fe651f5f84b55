// Ctrl-C and termination during an export: the work stops at the next frame and unwinds, so
// temporary outputs are removed as on any other failure.
#pragma once

namespace flictool {

void catchInterrupts();
bool wasInterrupted();
// Throws ToolError (interrupted) once a signal has come.
void stopIfInterrupted();

}  // namespace flictool
