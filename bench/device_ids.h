// SPDX-License-Identifier: MIT
// Realistic device enumeration identifiers for the benchmarks, generated
// from a fixed seed so that every run measures the same inputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

inline constexpr uint64_t kSeed = 0x5eed'0f'1d5ULL;

// splitmix64: its output is fixed by its definition, unlike the standard
// library's distributions, so a seed gives the same IDs everywhere.
class rng {
public:
    explicit rng(uint64_t seed) : state_(seed) { }
    uint64_t next();
    // A value from 0 to bound - 1.
    uint32_t below(uint32_t bound) { return static_cast<uint32_t>(next() % bound); }

private:
    uint64_t state_;
};

// count distinct identifiers of 20 to 60 printable characters in the PCI,
// USB, ACPI and HID styles, such as PCI\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00.
std::vector<std::string> device_ids(size_t count, uint64_t seed = kSeed);

// count texts of exactly length characters, cut from a stream of device IDs.
std::vector<std::string> texts_of_length(size_t count, size_t length, uint64_t seed = kSeed);

} // namespace bench
