#pragma once

#include <QString>

namespace orvo {

// Unattended runs without a screen (the run script under a virtual X server,
// documentation pictures): when ORVO_SCREENSHOTS names a folder, every modal
// dialog that appears is saved there as a picture and closed as if dismissed,
// and once the message loop runs the main window is saved too and the program
// ends. Files are numbered in order: "01-QFileDialog.png", "02-TMains.png".
// Returns whether the mode is on.
bool startScreenshotMode();
// Tells the mode that the message loop has started.
void screenshotModeLoopStarting();

} // namespace orvo
