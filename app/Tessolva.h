#pragma once

// Starts the application object, creates the main form and runs until it closes.
int RunTessolva();
