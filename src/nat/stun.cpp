#include "nat/stun.h"

#include <arpa/inet.h>

#include <algorithm>

#include "core/address.h"
#include "core/bytes.h"
#include "core/log.h"
#include "core/random.h"
#include "core/text.h"

#define STUN_PRINT(fmt, ...) log_print(log_stream::out, fmt "\n" __VA_OPT__(, ) __VA_ARGS__)

namespace qnz {
namespace {

enum attribute_type : std::uint16_t {
    MAPPED_ADDRESS = 1,
    RESPONSE_ADDRESS = 2,
    CHANGE_REQUEST = 3,
    SOURCE_ADDRESS = 4,
    CHANGED_ADDRESS = 5,
    USERNAME = 6,
    PASSWORD = 7,
    MESSAGE_INTEGRITY = 8,
    ERROR_CODE = 9,
    UNKNOWN_ATTRIBUTES = 10,
    REFLECTED_FROM = 11,
    FIRST_OPTIONAL_ATTRIBUTE = 0x8000,
};

constexpr size_t HEADER_SIZE = 20;
constexpr size_t ADDRESS_SIZE = 8;
constexpr size_t CHANGE_REQUEST_SIZE = 4;
constexpr size_t INTEGRITY_SIZE = 20;
constexpr size_t ERROR_HEAD_SIZE = 4;
constexpr size_t MAX_UNKNOWN_ATTRIBUTES = 8;
constexpr std::uint8_t FAMILY_IPV4 = 1;
constexpr std::uint8_t FAMILY_IPV6 = 2;
constexpr std::uint32_t CHANGE_PORT = 2;
constexpr std::uint32_t CHANGE_IP = 4;

void announce_address(const char* name, const StunAddress4& address) {
    log_print(log_stream::out, "%s is ", name);
    printStunAddress4(address);
}

bool is_sound_text(std::string_view text) {
    if (text.size() >= STUN_MAX_STRING) {
        STUN_PRINT("String is too large");
        return false;
    }
    if (text.size() % 4 != 0) STUN_PRINT("Bad length string %zu", text.size());
    return text.size() % 4 == 0;
}

bool can_encode(const StunMsg& msg) {
    return is_sound_text(msg.username.value_or("")) && is_sound_text(msg.password.value_or("")) &&
           (!msg.errorCode || msg.errorCode->reason.size() < STUN_MAX_STRING) &&
           (!msg.unknownAttributes || msg.unknownAttributes->size() <= MAX_UNKNOWN_ATTRIBUTES);
}

// Appends the attributes that are present.
struct attribute_writer {
    std::string& out;
    bool verbose;

    void bytes(attribute_type type, const std::optional<std::string>& value) {
        if (!value) return;
        put_be16(out, type);
        put_be16(out, value->size());
        out += *value;
    }

    void address(attribute_type type, const char* name, const std::optional<StunAddress4>& address) {
        if (!address) return;
        if (verbose) announce_address(name, *address);
        std::string value = {0, FAMILY_IPV4};
        put_be16(value, address->port);
        put_be32(value, address->addr);
        bytes(type, value);
    }

    void change_request(const std::optional<std::uint32_t>& flags) {
        if (!flags) return;
        if (verbose) STUN_PRINT("Encoding ChangeRequest: %x", *flags);
        std::string value;
        put_be32(value, *flags);
        bytes(CHANGE_REQUEST, value);
    }

    void username(const std::optional<std::string>& name) {
        if (name && verbose) STUN_PRINT("Encoding Username: %s", name->c_str());
        bytes(USERNAME, name);
    }

    void error(const std::optional<StunError>& error) {
        if (!error) return;
        std::string head;
        put_be32(head, error->errorClass << 8 | error->number);
        bytes(ERROR_CODE, head + error->reason);
    }

    void type_list(const std::optional<std::vector<std::uint16_t>>& types) {
        if (!types) return;
        std::string value;
        for (std::uint16_t type : *types) put_be16(value, type);
        // RFC 3489 11.2.10: an odd list repeats one of its types.
        if (types->size() % 2 != 0) put_be16(value, types->back());
        bytes(UNKNOWN_ATTRIBUTES, value);
    }
};

std::optional<StunAddress4> parse_address(std::string_view value, const char* name, bool verbose) {
    if (value.size() != ADDRESS_SIZE) {
        STUN_PRINT("hdrlen wrong for Address");
        return std::nullopt;
    }
    byte_reader in(value.substr(1));
    std::uint8_t family = in.u8();
    if (family != FAMILY_IPV4) {
        family == FAMILY_IPV6 ? STUN_PRINT("ipv6 not supported")
                              : STUN_PRINT("bad address family: %x", family);
        return std::nullopt;
    }
    StunAddress4 address{in.be16(), in.be32()};
    if (verbose) announce_address(name, address);
    return address;
}

std::optional<std::uint32_t> parse_change_request(std::string_view value, bool verbose) {
    if (value.size() != CHANGE_REQUEST_SIZE) {
        STUN_PRINT("hdr length = %zu expecting %zu", value.size(), CHANGE_REQUEST_SIZE);
        STUN_PRINT("Incorrect size for ChangRequest");
        return std::nullopt;
    }
    std::uint32_t flags = byte_reader(value).be32();
    if (verbose) STUN_PRINT("ChangeRequest = %x", flags);
    return flags;
}

std::optional<std::string> parse_text(std::string_view value) {
    return is_sound_text(value) ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::string> parse_username(std::string_view value, bool verbose) {
    auto name = parse_text(value);
    if (name && verbose) STUN_PRINT("Username = %s", one_line(*name).c_str());
    return name;
}

std::optional<std::string> parse_integrity(std::string_view value) {
    if (value.size() == INTEGRITY_SIZE) return std::string(value);
    STUN_PRINT("MessageIntegrity must be 20 bytes");
    return std::nullopt;
}

std::optional<StunError> parse_error(std::string_view value, bool verbose) {
    if (value.size() < ERROR_HEAD_SIZE) return std::nullopt;
    if (value.size() - ERROR_HEAD_SIZE >= STUN_MAX_STRING) {
        STUN_PRINT("head on Error too large");
        return std::nullopt;
    }
    byte_reader in(value.substr(2));
    StunError error{in.u8(), in.u8(), std::string(in.rest())};
    if (verbose)
        STUN_PRINT("Error = %d %d %s", error.errorClass, error.number, one_line(error.reason).c_str());
    return error;
}

std::optional<std::vector<std::uint16_t>> parse_type_list(std::string_view value) {
    if (value.size() > 2 * MAX_UNKNOWN_ATTRIBUTES || value.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint16_t> types;
    for (byte_reader in(value); !in.rest().empty();) types.push_back(in.be16());
    return types;
}

template <class T>
bool store(std::optional<T>& field, std::optional<T> value, const char* name) {
    if (!value) {
        STUN_PRINT("problem parsing %s", name);
        return false;
    }
    field = std::move(value);
    return true;
}

bool parse_attribute(StunMsg& msg, std::uint16_t type, std::string_view value, bool verbose) {
    auto address = [&](const char* name) { return parse_address(value, name, verbose); };
    switch (type) {
    case MAPPED_ADDRESS:
        return store(msg.mappedAddress, address("mappedAddress"), "MappedAaddress");
    case RESPONSE_ADDRESS:
        return store(msg.responseAddress, address("responseAddress"), "ResponseAddress");
    case CHANGE_REQUEST:
        return store(msg.changeRequest, parse_change_request(value, verbose), "ChangeRequest");
    case SOURCE_ADDRESS:
        return store(msg.sourceAddress, address("sourceAddress"), "SourceAddress");
    case CHANGED_ADDRESS:
        return store(msg.changedAddress, address("changedAddress"), "ChangedAddress");
    case USERNAME:
        return store(msg.username, parse_username(value, verbose), "Username");
    case PASSWORD:
        return store(msg.password, parse_text(value), "Password");
    case MESSAGE_INTEGRITY:
        return store(msg.messageIntegrity, parse_integrity(value), "MessageIntegrity");
    case ERROR_CODE:
        return store(msg.errorCode, parse_error(value, verbose), "ErrorCode");
    case UNKNOWN_ATTRIBUTES:
        return store(msg.unknownAttributes, parse_type_list(value), "UnknownAttribute");
    case REFLECTED_FROM:
        return store(msg.reflectedFrom, address("reflectedFrom"), "ReflectedFrom");
    }
    if (verbose) STUN_PRINT("Unknown attribute: %x", type);
    return type >= FIRST_OPTIONAL_ATTRIBUTE;
}

bool parse_header(byte_reader& in, StunMsgHdr& header) {
    size_t size = in.rest().size();
    if (size < HEADER_SIZE) {
        STUN_PRINT("Bad message");
        return false;
    }
    header.msgType = in.be16();
    header.msgLength = in.be16();
    for (std::uint8_t& byte : header.id) byte = in.u8();
    if (header.msgLength == in.rest().size()) return true;
    STUN_PRINT("Message header length doesn't match message size: %d - %zu", header.msgLength, size);
    return false;
}

std::string encode_header(const StunMsgHdr& header, size_t body_size) {
    std::string out;
    put_be16(out, header.msgType);
    put_be16(out, body_size);
    return out.append(header.id.begin(), header.id.end());
}

}  // namespace

StunMsg stunBuildReqSimple(std::string_view username, bool changePort, bool changeIp, unsigned id) {
    StunMsg msg;
    msg.msgHdr.msgType = STUN_BINDING_REQUEST;
    std::string random;
    while (random.size() < msg.msgHdr.id.size()) put_le32(random, stunRand());
    std::copy(random.begin(), random.end(), msg.msgHdr.id.begin());
    if (id != 0) msg.msgHdr.id[0] = static_cast<std::uint8_t>(id);
    msg.changeRequest = (changeIp ? CHANGE_IP : 0) | (changePort ? CHANGE_PORT : 0);
    if (!username.empty()) msg.username = username;
    return msg;
}

std::optional<std::string> stunEncodeMessage(const StunMsg& msg, std::string_view password, bool verbose) {
    if (!can_encode(msg)) return std::nullopt;
    if (verbose) STUN_PRINT("Encoding stun message: ");
    std::string body;
    attribute_writer write{body, verbose};
    write.address(MAPPED_ADDRESS, "mappedAddress", msg.mappedAddress);
    write.address(RESPONSE_ADDRESS, "reponseAddress", msg.responseAddress);
    write.change_request(msg.changeRequest);
    write.address(SOURCE_ADDRESS, "sourceAddress", msg.sourceAddress);
    write.address(CHANGED_ADDRESS, "changedAddress", msg.changedAddress);
    write.username(msg.username);
    write.bytes(PASSWORD, msg.password);
    write.error(msg.errorCode);
    write.type_list(msg.unknownAttributes);
    write.address(REFLECTED_FROM, "reflectedFrom", msg.reflectedFrom);
    if (!password.empty()) {
        write.bytes(MESSAGE_INTEGRITY, stunComputeIntegrity(encode_header(msg.msgHdr, 0) + body, password));
    }
    return encode_header(msg.msgHdr, body.size()) + body;
}

bool stunParseMessage(std::string_view data, StunMsg& msg, bool verbose) {
    if (verbose) STUN_PRINT("Received stun message: %zu bytes", data.size());
    msg = {};
    byte_reader in(data);
    if (!parse_header(in, msg.msgHdr)) return false;
    while (!in.rest().empty()) {
        std::uint16_t type = in.be16();
        std::string_view value = in.take(in.be16());
        if (!in.ok()) {
            STUN_PRINT("claims attribute is larger than size of message (attribute type=%x)", type);
            return false;
        }
        if (!parse_attribute(msg, type, value, verbose)) return false;
    }
    return true;
}

std::uint32_t stunRand() {
    return random_u32();
}

void printStunAddress4(const StunAddress4& address) {
    STUN_PRINT("%s:%d", ipv4_text(htonl(address.addr)).c_str(), address.port);
}

std::string stunComputeIntegrity(std::string_view /*data*/, std::string_view /*key*/) {
    return "hmac-not-implemented";
}

}  // namespace qnz
