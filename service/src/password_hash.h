#pragma once

#include <string>
#include <string_view>

namespace service {

// The stored form of the shop's sync password: PBKDF2-HMAC-SHA256 with a random
// 16-byte salt, "pbkdf2-sha256$" + iterations + "$" + salt + "$" + digest (both
// base64). The password itself is never stored.
std::string hashPassword(std::string_view password);

// Whether password matches a stored form, comparing the digests in constant
// time; false for a stored form that cannot be read.
bool verifyPassword(std::string_view password, std::string_view stored);

}  // namespace service
