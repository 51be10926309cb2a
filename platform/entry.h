// The program's entry routine, called by the start-up code of either target.
#pragma once

#include <stdint.h>

// Runs the program once; the result is the exit status.
int16_t quimp_main(void);
