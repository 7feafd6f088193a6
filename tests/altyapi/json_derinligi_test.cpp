/*
 * Checks jsonDerinligiUygun, for both plain and ordered nlohmann JSON, against a nesting limit.
 * Depth is the longest chain of open brackets, and malformed or empty text never fits.
 */
#include "altyapi/json_derinligi.h"

#include <gtest/gtest.h>
#include <string>

namespace mirvane {
namespace {

// Example: ic_ice(3, '[', ']') gives "[[[]]]", which has a depth of 3.
std::string ic_ice(int derinlik, char ac, char kapa)
{
    return std::string(std::size_t(derinlik), ac) + std::string(std::size_t(derinlik), kapa);
}

TEST(JsonDerinligi, SinirdeKabulUstundeRet)
{
    struct Durum {
        std::string metin;
        int sinir;
        bool uygun;
    };
    // In {"a":{"b":[1,{"c":null}]}}, four brackets are open at null, so it fits a limit of 4.
    // Replacing null with [] opens a fifth.
    const Durum durumlar[] = {
        {ic_ice(4, '[', ']'), 4, true},
        {ic_ice(5, '[', ']'), 4, false},
        {R"({"a":{"b":[1,{"c":null}]}})", 4, true},
        {R"({"a":{"b":[1,{"c":[]}]}})", 4, false},
        {"[[1,2],[3],{}]", 2, true}, // siblings do not add up
        {"42", 0, true},
        {"[1,2", 8, false}, // malformed
        {"", 8, false},
        {ic_ice(100000, '[', ']'), 64, false},
    };
    for (const auto &d : durumlar) {
        EXPECT_EQ(jsonDerinligiUygun(d.metin, d.sinir), d.uygun) << d.metin.substr(0, 40);
        EXPECT_EQ(jsonDerinligiUygun<nlohmann::ordered_json>(d.metin, d.sinir), d.uygun);
    }
}

} // namespace
} // namespace mirvane
