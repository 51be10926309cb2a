// A program with a static constructor: the .COM link must refuse it.
#include "platform/entry.h"

static int16_t answer_of(int16_t x)
{
    return static_cast<int16_t>(x * 2);
}

static volatile int16_t seed = 21;
static int16_t answer = answer_of(seed);

int16_t quimp_main(void)
{
    return answer;
}
