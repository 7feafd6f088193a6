#pragma once
// Whether a text is JSON that nests no deeper than a limit, checked in one
// streaming pass before it is parsed: the library's parser, destructor and
// writer recurse once per level, so a deep text would take the stack.

#include <nlohmann/json.hpp>
#include <string_view>

namespace mirvane {

template <class Json = nlohmann::json> bool jsonDerinligiUygun(std::string_view metin, int enDerin)
{
    struct Olcer : nlohmann::json_sax<Json> {
        using Taban = nlohmann::json_sax<Json>;
        int derinlik = 0;
        int enDerin = 0;
        bool null() override { return true; }
        bool boolean(bool) override { return true; }
        bool number_integer(typename Taban::number_integer_t) override { return true; }
        bool number_unsigned(typename Taban::number_unsigned_t) override { return true; }
        bool number_float(typename Taban::number_float_t, const typename Taban::string_t &) override
        {
            return true;
        }
        bool string(typename Taban::string_t &) override { return true; }
        bool binary(typename Taban::binary_t &) override { return true; }
        bool start_object(std::size_t) override { return ++derinlik <= enDerin; }
        bool key(typename Taban::string_t &) override { return true; }
        bool end_object() override { return --derinlik, true; }
        bool start_array(std::size_t) override { return ++derinlik <= enDerin; }
        bool end_array() override { return --derinlik, true; }
        bool parse_error(std::size_t, const std::string &,
                         const nlohmann::detail::exception &) override
        {
            return false;
        }
    } olcer;
    olcer.enDerin = enDerin;
    return Json::sax_parse(metin, &olcer);
}

} // namespace mirvane
