#pragma once
// MD5 (RFC 1321), for checksums a service asks for; never for security.
#include <string>
#include <string_view>

namespace tavro {

// The digest as 32 lower-case hexadecimal digits.
std::string md5_hex(std::string_view bytes);

}  // namespace tavro
