// SPDX-License-Identifier: MIT
#include "device_ids.h"

#include <initializer_list>
#include <iterator>
#include <unordered_set>
#include <utility>

namespace bench {
namespace {

// Takes one draw from r for each digit, so changing a digit count shifts every later value drawn
// from the same seed. A count of 0 gives the empty string.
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
    // The list must not be empty, as below() takes a remainder by its size. The pointer returned
    // outlives the list because callers pass string literals. A choice written twice is drawn
    // twice as often.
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
    // With SUBSYS and REV the text before this is 44 characters, and the instance path adds 18.
    // The resulting 62 pass the limit of 73 in enumerator_ids but not the 60 in one_id.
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
    // The std::string around the first literal is needed: pick returns a const char *, and two of
    // those cannot be joined with +.
    case 0: return std::string("ACPI\\VEN_") + pick(r, {"PNP", "INT", "MSFT", "AMDI", "ELAN"}) + "&DEV_" + hex(r, 4);
    case 1:
        return std::string("ACPI\\") + pick(r, {"PNP0A08", "PNP0C0A", "INT33A1", "ACPI000E", "MSFT0101"}) + "\\" +
               std::to_string(r.below(4)) + "&" + hex(r, 8) + "&0";
    default: return "ACPI\\GenuineIntel_-_Intel64_Family_6_Model_" + std::to_string(60 + r.below(120));
    }
}

// The three optional parts are drawn independently, which gives eight shapes, from 21 characters
// with none of them to 51 with all.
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

// The result is always 38 characters: 32 digits, four hyphens and two braces. Lowering happens
// after the draws, so the flag changes the case but not the values or how far r advances.
std::string guid(rng &r, bool lower)
{
    std::string g = "{" + hex(r, 8) + "-" + hex(r, 4) + "-" + hex(r, 4) + "-" + hex(r, 4) + "-" + hex(r, 12) + "}";
    if (lower)
        for (char &c : g)
            if (c >= 'A' && c <= 'F')
                c = static_cast<char>(c - 'A' + 'a');
    return g;
}

std::string instance(rng &r) { return std::to_string(3 + r.below(6)) + "&" + hex(r, 8) + "&0&" + hex(r, 4); }

std::string hdaudio(rng &r)
{
    std::string s = "HDAUDIO\\FUNC_0";
    // The repeated "1" makes function 01 come up two times in three.
    s += pick(r, {"1", "1", "2"});
    s += "&VEN_";
    s += pick(r, {"10EC", "8086", "1002", "10DE", "14F1", "111D"});
    s += "&DEV_" + hex(r, 4) + "&SUBSYS_" + hex(r, 8) + "&REV_" + hex(r, 4);
    if (r.below(2) == 0)
        s += "\\" + instance(r);
    return s;
}

std::string usbstor(rng &r)
{
    std::string s = "USBSTOR\\";
    s += pick(r, {"DISK", "DISK", "CDROM"});
    s += "&VEN_";
    s += pick(r, {"SANDISK", "KINGSTON", "GENERIC", "SAMSUNG", "WD", "SEAGATE", "VERBATIM", "TOSHIBA"});
    s += "&PROD_";
    s += pick(
        r, {"CRUZER_BLADE", "DATATRAVELER_3.0", "FLASH_DISK", "MASS_STORAGE", "ULTRA", "ELEMENTS_25A2", "EXPANSION"});
    s += "&REV_";
    s += pick(r, {"1.00", "PMAP", "0.00", "1.26", "8.07", "0001"});
    // The serial has an even number of digits from 12 to 20. A long one can pass 73 characters:
    // DISK, SANDISK, CRUZER_BLADE and 20 digits make 74, which enumerator_ids drops and draws
    // again.
    s += "\\" + hex(r, 12 + 2 * static_cast<int>(r.below(5))) + "&0";
    return s;
}

std::string swd(rng &r)
{
    switch (r.below(4)) {
    case 0: return "SWD\\MMDEVAPI\\{0.0." + std::to_string(r.below(2)) + ".00000000}." + guid(r, true);
    case 1: return std::string("SWD\\") + pick(r, {"PRINTENUM", "RADIO", "DRIVERENUM"}) + "\\" + guid(r, false);
    // These five texts have no random part, so each can enter a distinct list once; later draws of
    // them count as misses in enumerator_ids.
    case 2:
        return std::string("SWD\\") +
               pick(r, {"MSRRAS\\MS_NDISWANIP", "MSRRAS\\MS_PPTPMINIPORT", "MSRRAS\\MS_SSTPMINIPORT",
                        "IP_TUNNEL_VBUS\\IP_TUNNEL_DEVICE_ROOT", "SOFTWARECOMPONENT"});
    // substr(1, 36) takes the GUID without its braces.
    default: return "SWD\\DAFUPNPPROVIDER\\UUID:" + guid(r, true).substr(1, 36);
    }
}

std::string root(rng &r)
{
    std::string s = "ROOT\\";
    s += pick(r, {"LEGACY_BEEP", "SYSTEM", "NET", "UMBUS", "BASICDISPLAY", "BASICRENDER", "COMPOSITEBUS", "VDRVROOT",
                  "RDPBUS", "MEDIA", "SWENUM", "NDISVIRTUALBUS"});
    // Most machines have instance 0000; hosts that add devices count on.
    const std::string n = std::to_string(r.below(4) == 0 ? 0 : r.below(10000));
    // Pads to four digits, 7 becoming 0007. The bound of 10000 above keeps n within four; a longer
    // n would make the unsigned 4 - n.size() wrap to a huge length.
    s += "\\" + std::string(4 - n.size(), '0') + n;
    return s;
}

std::string display(rng &r)
{
    std::string s = "DISPLAY\\";
    s += pick(r, {"DEL", "SAM", "GSM", "AUO", "BOE", "LEN", "ACI", "HWP"});
    s += hex(r, 4) + "\\" + std::to_string(4 + r.below(3)) + "&" + hex(r, 8) + "&0&UID" +
         std::to_string(r.below(65536));
    return s;
}

std::string scsi(rng &r)
{
    std::string s = "SCSI\\";
    s += pick(r, {"DISK", "DISK", "CDROM"});
    s += "&VEN_";
    s += pick(r, {"NVME", "ATA", "SAMSUNG", "WDC", "INTEL"});
    s += "&PROD_";
    s += pick(r, {"SAMSUNG_SSD_970", "WDC_WDS500G2B0C", "ST1000DM010-2EP1", "INTEL_SSDPEKNW51", "CT500MX500SSD1"});
    s += "\\" + std::to_string(4 + r.below(3)) + "&" + hex(r, 8) + "&0&000" + std::to_string(r.below(10)) + "00";
    return s;
}

std::string bthenum(rng &r)
{
    // Bluetooth addresses and service GUIDs as hosts report them: the
    // service GUIDs in lower case, the addresses in upper case.
    const std::string address = hex(r, 12);
    switch (r.below(3)) {
    case 0:
        // The address appears twice and must be the same both times, which is why it is drawn
        // once, before the switch.
        return "BTHENUM\\Dev_" + address + "\\" + std::to_string(7 + r.below(3)) + "&" +
               hex(r, 7 + static_cast<int>(r.below(2))) + "&0&BluetoothDevice_" + address;
    case 1:
        return std::string("BTHENUM\\{0000") + pick(r, {"110b", "110e", "111e", "1108", "1112"}) +
               "-0000-1000-8000-00805f9b34fb}_VID&0001" + hex(r, 4) + "_PID&" + hex(r, 4);
    default:
        return std::string("BTHENUM\\{0000") + pick(r, {"110b", "110c", "111f"}) +
               "-0000-1000-8000-00805f9b34fb}_LOCALMFG&" + hex(r, 4) + "\\" + std::to_string(7 + r.below(3)) + "&" +
               hex(r, 8) + "&0&" + address + "_C00000000";
    }
}

std::string storage(rng &r)
{
    switch (r.below(3)) {
    case 0: return "STORAGE\\Volume\\" + guid(r, true) + "#0000000000" + hex(r, 6);
    case 1: return "STORAGE\\VOLUME\\{" + hex(r, 8) + "-0000-0000-0000-" + hex(r, 12) + "}#" + hex(r, 16);
    default: return std::string("STORAGE\\VolumeSnapshot\\HarddiskVolumeSnapshot") + std::to_string(1 + r.below(40));
    }
}

// Draws whole identifiers until one fits, rather than cutting a long one, so the parts stay
// intact.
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
    // Only the sum is kept in state_; the mixing below works on the copy z. The step is odd and
    // unsigned addition wraps, so the state takes all 2^64 values before it repeats.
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
        // insert copies id into the set, so id is still whole when it is moved into the list. A
        // duplicate leaves the list as it was and the loop draws again.
        if (seen.insert(id).second)
            ids.push_back(std::move(id));
    }
    return ids;
}

std::vector<std::string> enumerator_ids(size_t count, uint64_t seed, std::vector<int> *kinds)
{
    using make = std::string (*)(rng &);
    // The order must be that of kEnumerators, since kinds holds indexes into both. The assertion
    // below compares only their lengths, so a swapped pair would compile and mislabel the IDs.
    static constexpr make kMakers[] = {pci, usb,  hid,     acpi, hdaudio, usbstor,
                                       swd, root, display, scsi, bthenum, storage};
    static_assert(std::size(kMakers) == std::size(kEnumerators));
    rng r(seed);
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    ids.reserve(count);
    // The misses are bounded because some styles have few distinct texts. For a count of 1 the
    // loop gives up after 2000 misses; the list returned is then shorter than count.
    for (size_t misses = 0; ids.size() < count && misses < 1000 * count + 1000;) {
        // The kind follows from the IDs accepted so far, so a miss tries the same kind again and
        // the shares stay even. A count of 25 gives three PCI IDs and two of each other kind.
        const size_t kind = ids.size() % std::size(kMakers);
        std::string id = kMakers[kind](r);
        // The length is tested first, so an ID that is too long never enters seen.
        if (id.size() > 73 || !seen.insert(id).second) {
            ++misses;
            continue;
        }
        ids.push_back(std::move(id));
        // Appended without clearing, so the caller passes an empty vector for kinds[i] to belong
        // to ids[i].
        if (kinds != nullptr)
            kinds->push_back(static_cast<int>(kind));
    }
    return ids;
}

std::vector<std::string> texts_of_length(size_t count, size_t length, uint64_t seed)
{
    // Mixing in the length gives each length its own stream under one seed, so short texts are not
    // just the beginnings of longer ones.
    rng r(seed ^ length);
    std::vector<std::string> texts;
    texts.reserve(count);
    std::string stream;
    while (texts.size() < count) {
        while (stream.size() < length)
            stream += one_id(r);
        texts.push_back(stream.substr(0, length));
        // What is left over starts the next text, so a text can begin inside an ID and run into
        // the next with no separator. From a first ID of 21 characters, length 10 cuts two texts
        // and leaves one character for the third. Length 0 draws nothing and gives empty texts.
        stream.erase(0, length);
    }
    return texts;
}

} // namespace bench
