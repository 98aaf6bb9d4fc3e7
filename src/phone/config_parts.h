// What the two ways of configuring the phone have in common.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "phone/fwd.h"

namespace qnz {

constexpr int DEFAULT_EXPIRES = 300;

// Gives each of the two the other's value when it has none, and the domain the server's host.
void complete_servers(std::string& server, std::string& proxy, std::string& domain);

// A text of 0, or none, asks for an hour.
int subscribe_expires_from(std::string_view text);

// The line with this index, at its default addresses.
std::unique_ptr<line> make_line(group& grp, int index);

// Appends a number. The first one becomes the account's current number.
contact& add_number(alias& acc, int id, std::string_view dial_digits);

// The device's own address, which serves as server and as number in point-to-point mode.
std::string own_address();
void add_p2p_number(alias& acc);

void add_account(group& grp, std::unique_ptr<alias> acc);

}  // namespace qnz
