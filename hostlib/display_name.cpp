/*
 * Builds the printable form of a path byte by byte; bytes from 0x80 up pass unchanged, so UTF-8
 * names stay readable.
 */
#include "hostlib/display_name.h"

#include <cstdio>

namespace flichost {

std::string displayName(const std::filesystem::path& path)
{
    std::string shown;
    for (const char c : path.native()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // Room for four characters and the closing zero.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else if (c == '\\') {
            shown += "\\\\";
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace flichost
