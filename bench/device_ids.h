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

// The enumerators of enumerator_ids, in the order of its kinds.
inline constexpr const char *kEnumerators[] = {"PCI", "USB",  "HID",     "ACPI", "HDAUDIO", "USBSTOR",
                                               "SWD", "ROOT", "DISPLAY", "SCSI", "BTHENUM", "STORAGE"};

// count distinct identifiers of up to 73 characters (the longest text a code
// carries), as many in each enumerator's style (its index into
// kEnumerators in *kinds, when not null): the four above, and
// HDAUDIO\FUNC_01&VEN_10EC&DEV_0256&SUBSYS_10280798&REV_1000,
// USBSTOR\DISK&VEN_SANDISK&PROD_CRUZER_BLADE&REV_1.00\4C5300012345&0,
// SWD\MMDEVAPI\{0.0.0.00000000}.{b3f8fa53-0004-438e-9003-51a46e139bfc},
// ROOT\LEGACY_BEEP\0000, DISPLAY\DELA0B1\5&2B1C4D5E&0&UID4353 and
// SCSI\DISK&VEN_NVME&PROD_SAMSUNG_SSD_970\5&1A2B3C4D&0&000000,
// BTHENUM\Dev_A4C1380F4A8E\8&2F6A3D8&0&BluetoothDevice_A4C1380F4A8E and
// STORAGE\Volume\{b3f8fa53-0004-438e-9003-51a46e139bfc}#0000000000100000,
// with instance parts as hosts report them.
std::vector<std::string> enumerator_ids(size_t count, uint64_t seed = kSeed, std::vector<int> *kinds = nullptr);

// count texts of exactly length characters, cut from a stream of device IDs.
std::vector<std::string> texts_of_length(size_t count, size_t length, uint64_t seed = kSeed);

} // namespace bench
