// What runs before an operation that can block: the terminal shows the screen first.
#include "platform/host/before_blocking.h"

namespace host {

namespace {

void (*blocking_action)() = nullptr;

}  // namespace

void before_blocking() {
    if (blocking_action) blocking_action();
}

void set_before_blocking(void (*action)()) { blocking_action = action; }

}  // namespace host
