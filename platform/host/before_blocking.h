// What runs before an operation that can block: the terminal shows the screen first.
#pragma once

namespace host {

// Called by the file layer before every open, read or write that may wait.
void before_blocking();
// The terminal sets what before_blocking does (nothing when it is unset).
void set_before_blocking(void (*action)());

}  // namespace host
