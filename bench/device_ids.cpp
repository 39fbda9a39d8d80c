// SPDX-License-Identifier: MIT
#include "device_ids.h"

#include <initializer_list>
#include <unordered_set>
#include <utility>

namespace bench {
namespace {

std::string hex(rng &r, int digits)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < digits; ++i)
        s += kHex[r.below(16)];
    return s;
}

// Vendor IDs that real buses carry, so that the IDs look like the ones a
// host meets; the device parts are random.
const char *pick(rng &r, std::initializer_list<const char *> choices)
{
    return choices.begin()[r.below(static_cast<uint32_t>(choices.size()))];
}

std::string pci(rng &r)
{
    std::string s = "PCI\\VEN_";
    s += pick(r, {"8086", "10DE", "1002", "10EC", "14E4", "1B4B", "144D", "1022"});
    s += "&DEV_" + hex(r, 4);
    switch (r.below(4)) {
    case 0: break;
    case 1: s += "&SUBSYS_" + hex(r, 8); break;
    case 2: s += "&SUBSYS_" + hex(r, 8) + "&REV_" + hex(r, 2); break;
    default: s += "&CC_" + hex(r, 6); break;
    }
    if (r.below(4) == 0) // an instance path
        s += "\\" + std::to_string(r.below(8)) + "&" + hex(r, 8) + "&0&" + hex(r, 2) + "E0";
    return s;
}

std::string usb(rng &r)
{
    std::string s = "USB\\VID_";
    s += pick(r, {"046D", "045E", "05AC", "0BDA", "8087", "1050", "0781", "04F2"});
    s += "&PID_" + hex(r, 4);
    switch (r.below(3)) {
    case 0: break;
    case 1: s += "&REV_" + hex(r, 4); break;
    default: s += "&MI_0" + std::to_string(r.below(4)); break;
    }
    if (r.below(2) == 0)
        s += "\\" + std::to_string(5 + r.below(4)) + "&" + hex(r, 8) + "&0&" + std::to_string(1 + r.below(9));
    return s;
}

std::string acpi(rng &r)
{
    switch (r.below(3)) {
    case 0: return std::string("ACPI\\VEN_") + pick(r, {"PNP", "INT", "MSFT", "AMDI", "ELAN"}) + "&DEV_" + hex(r, 4);
    case 1:
        return std::string("ACPI\\") + pick(r, {"PNP0A08", "PNP0C0A", "INT33A1", "ACPI000E", "MSFT0101"}) + "\\" +
               std::to_string(r.below(4)) + "&" + hex(r, 8) + "&0";
    default: return "ACPI\\GenuineIntel_-_Intel64_Family_6_Model_" + std::to_string(60 + r.below(120));
    }
}

std::string hid(rng &r)
{
    std::string s = "HID\\VID_";
    s += pick(r, {"046D", "045E", "1532", "0B05", "17EF", "2386"});
    s += "&PID_" + hex(r, 4);
    if (r.below(2) == 0)
        s += "&MI_0" + std::to_string(r.below(3));
    if (r.below(2) == 0)
        s += "&Col0" + std::to_string(1 + r.below(5));
    if (r.below(3) == 0)
        s += "\\" + std::to_string(7 + r.below(3)) + "&" + hex(r, 8) + "&0&000" + std::to_string(r.below(4));
    return s;
}

std::string one_id(rng &r)
{
    for (;;) {
        std::string s;
        switch (r.below(4)) {
        case 0: s = pci(r); break;
        case 1: s = usb(r); break;
        case 2: s = acpi(r); break;
        default: s = hid(r); break;
        }
        if (s.size() >= 20 && s.size() <= 60)
            return s;
    }
}

} // namespace

uint64_t rng::next()
{
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::vector<std::string> device_ids(size_t count, uint64_t seed)
{
    rng r(seed);
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    ids.reserve(count);
    while (ids.size() < count) {
        std::string id = one_id(r);
        if (seen.insert(id).second)
            ids.push_back(std::move(id));
    }
    return ids;
}

std::vector<std::string> texts_of_length(size_t count, size_t length, uint64_t seed)
{
    rng r(seed ^ length);
    std::vector<std::string> texts;
    texts.reserve(count);
    std::string stream;
    while (texts.size() < count) {
        while (stream.size() < length)
            stream += one_id(r);
        texts.push_back(stream.substr(0, length));
        stream.erase(0, length);
    }
    return texts;
}

} // namespace bench
