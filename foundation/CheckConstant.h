#pragma once
#include <cstdint>

// The program's check constant: the check modulus of the catalogues opened with it and the key
// of the trainees' stored passwords. Catalogues and passwords read correctly only with the value
// they were made with, so the program and the writers under tools/ both take it from here.
//
// The built-in default is kCheckConstantDefault. The environment variable named by
// kCheckConstantSetting overrides it with a decimal number from 1 to 65535; any other value of
// the variable is ignored and the default holds.
constexpr int32_t kCheckConstantDefault = 30011;
constexpr const char *kCheckConstantSetting = "SORBANE_CHECK_CONSTANT";

// The effective check constant (the setting when valid, else the default).
int32_t CheckConstant();

// A decimal text from 1 to 65535 as a number; -1 for anything else.
int32_t ParseCheckConstant(const char *text);
