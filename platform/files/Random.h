#pragma once
#include <cstdint>
#include <functional>

// The runtime's pseudo-random generator (rand and srand): numbers from 0 to 32767, the
// same sequence for the same seed. Tests replace the source to get the numbers they want.
namespace platform {

constexpr int kRandomMax = 0x7FFF;

void SeedRandom(uint32_t seed);
// The next number from 0 to kRandomMax.
int RandomNumber();
// Replaces the generator (a function giving numbers from 0 to kRandomMax); an empty function
// goes back to the runtime's.
void SetRandomSource(std::function<int()> source);

} // namespace platform
