// A blocking DNS SRV lookup (RFC 2782) that ranks a domain's servers by priority. Weights are ignored.
#pragma once

#include <netinet/in.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qnz {

constexpr size_t SRV_MAX_RECORDS = 16;
constexpr int SRV_MODE_UDP = 3;

struct srv_record {
    std::string target;
    in_addr_t addr = 0;  // network order; INADDR_NONE when the answer named no address
    int port = 0;
    int priority = 0;
};

struct srv_table {
    std::vector<srv_record> rows;            // of the last lookup
    std::optional<sockaddr_in> name_server;  // asked in place of the system's
};

// All zero when there is none.
struct srv_server {
    in_addr_t addr = 0;
    int port = 0;
    int mode = 0;  // set by getsrvadr only
};

// Each fills the table and gives its first row. getsrvadr asks for SIP over UDP.
srv_server getsrvadr(srv_table& table, std::string_view domain);
srv_server getsrvaddress(srv_table& table, std::string_view domain, std::string_view service);
srv_server srv_ares(srv_table& table, std::string_view domain, std::string_view service);

std::optional<srv_server> get_primary_server(const srv_table& table);
std::optional<srv_server> get_secondary_server(const srv_table& table);

// Targets are unique, ignoring case. A value of 0 leaves what the row holds.
void add_srv_record(srv_table& table, std::string_view target, int port, in_addr_t addr, int priority);
void reorder_record(srv_table& table);

// Adds the records of a DNS answer, up to the first one that is malformed.
void srv_parse_answer(srv_table& table, std::string_view answer);

// Ends the process when the name does not resolve.
in_addr_t getaddress(const std::string& host);

// Whether the text begins like a dotted address.
bool is_ip(std::string_view text);

}  // namespace qnz
