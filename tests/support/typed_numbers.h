// What a person types into a number field and what the program must read
// from it: the one table behind the core test of the number reading and the
// window tests that type each entry, key by key, into every kind of number
// field.
#pragma once

#include <cstdint>

namespace kv::test {

struct TypedNumberCase {
  const char* typed;   // UTF-8, as typed
  bool number;         // read as a number
  int64_t hundredths;  // its value times 100
  bool whole;          // without a fraction: a quantity takes it
};

inline constexpr TypedNumberCase kTypedNumbers[] = {
    {"3 450,00", true, 345000, true},
    {"3\u00a0450,00", true, 345000, true},  // no-break space between thousands
    {"3\u202f450,00", true, 345000, true},  // narrow no-break space
    {"1 250 000", true, 125000000, true},
    {"3450,5", true, 345050, false},
    {"-12,50", true, -1250, false},
    {"12.50", true, 1250, false},
    {"12,5", true, 1250, false},
    {"12", true, 1200, true},
    {" 7 ", true, 700, true},
    {",5", true, 50, false},
    {"-3", true, -300, true},
    {"abc", false, 0, false},
    {"12 kr", false, 0, false},
    {"12a", false, 0, false},
    {"1,2,3", false, 0, false},
    {"1.250,00", false, 0, false},
    {"3 45", false, 0, false},
    {"3450 00", false, 0, false},
    {"1e5", false, 0, false},
    {"-", false, 0, false},
    {"12,", false, 0, false},
    {"--1", false, 0, false},
};

}  // namespace kv::test
