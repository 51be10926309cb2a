// Work side by side, when there is only one thread to do it.
#include "pictures/tasks.h"

namespace qmg {

void run_in_turn(std::size_t count, unsigned, const std::function<void(std::size_t)> &task)
{
    for (std::size_t i = 0; i < count; ++i)
        task(i);
}

}  // namespace qmg
