// A relay server on loopback that speaks both authentication methods and really forwards datagrams. It acts
// only inside serve(): hand that to test_clock::add_peer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/address.h"
#include "core/unique_fd.h"

namespace qnz::test {

// Serves one client at a time; a new connection replaces the last.
class scripted_relay {
public:
    scripted_relay();

    // On 127.0.0.2, so that the client's public address differs from its own.
    sockaddr_in address() const;
    sockaddr_in udp_endpoint() const;

    // Never waits; says whether it did anything.
    bool serve();

    // Makes the address that the client advertises, this relay's with the client's port, lead to the relay.
    // Sharing that port on one host takes the client's socket. Until then the relay forwards from another.
    void take_public_port(int client_socket);

    // As they stand: no header is added and nothing is masked.
    void send_datagram_to_client(std::string_view bytes);
    void send_on_control(std::string_view bytes);
    void close_control() { control_.reset(); }

    // The script.
    std::string user = "alice";
    std::string password = "secret";
    std::optional<std::uint8_t> method;  // by default the first that the client offers
    std::uint8_t reply_code = 0;
    bool names_its_address = true;  // else the reply says 0.0.0.0
    bool silent = false;            // takes connections and says nothing
    bool answers_keepalives = true;

    // What it saw.
    int connections = 0;
    std::string control_bytes;           // all of the last connection
    std::vector<std::string> datagrams;  // from the client, as on the wire

private:
    enum class stage { greeting, authentication, request, established };

    bool accept_client();
    bool read_control();
    bool take_control_message();
    void take_greeting(std::string_view methods);
    void take_credentials(std::string_view name, std::string_view proof);
    void take_request();
    bool forward_outward();
    bool forward_inward();
    std::string masked(std::string_view payload) const;

    unique_fd listener_, control_, inner_, outer_;
    sockaddr_in client_{};
    stage stage_ = stage::greeting;
    std::string unread_;
    std::uint8_t chosen_ = 0;
    char mask_ = 0;
};

}  // namespace qnz::test
