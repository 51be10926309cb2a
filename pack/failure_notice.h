// Failure notice: one failure message shown on the screen until the space bar is pressed.
#pragma once

#include <stdint.h>

// Shows `message`, waits for the space bar and takes the notice away again;
// returns the window library's status of closing it.
int16_t show_failure(const char *message);
