#pragma once

namespace korvalla::ui {

// Closes every window at once, asking nothing, and ends the program.
void endProgram();

// What main returns once the application's event loop has ended with `status`. On Wayland the
// process ends here instead, before Qt takes its platform down.
int leaveProcess(int status);

}  // namespace korvalla::ui
