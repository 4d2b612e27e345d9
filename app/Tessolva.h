#pragma once

// Starts the application object, creates the main form and runs until it
// closes; returns the exit code, 1 when the program could not start.
int RunTessolva();
