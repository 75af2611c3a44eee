/*
 * Numbers come from the replacement source when one is set, cut to 15 bits, and otherwise from
 * stepping the 32-bit state.
 */
#include "platform/files/Random.h"

namespace platform {

namespace {

uint32_t gState = 1;

std::function<int()> &Source() {
    static std::function<int()> source;
    return source;
}

} // namespace

void SeedRandom(uint32_t seed) { gState = seed; }

int RandomNumber() {
    if (Source())
        return Source()() & kRandomMax;
    // The classic runtime's linear congruential generator.
    gState = gState * 214013u + 2531011u;
    // From seed 1 the state becomes 2745024, which gives 41.
    return static_cast<int>((gState >> 16) & kRandomMax);
}

void SetRandomSource(std::function<int()> source) { Source() = std::move(source); }

} // namespace platform
