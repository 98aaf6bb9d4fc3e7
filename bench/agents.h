// The two user agents that are compared. Each is number 100, has no server, and is ready once it is made.
#pragma once

#include <optional>

#include "bench/process.h"
#include "bench/udp.h"

namespace qnz::bench {

struct agent {
    virtual ~agent() = default;
    // What its user does once it rings, and once the caller has hung up.
    virtual void pick_up() {}
    virtual void put_down() {}
    // What it has told its handset and asked its gateway so far, where these are processes of their own.
    virtual int texts_to_handset() const { return 0; }
    virtual int gateway_requests() const { return 0; }

    const sockaddr_in address = free_address();
    std::optional<process> program;
};

// The daemon, with the stand-in gateway beside it and this process as its handset.
class qnzsip_agent : public agent {
public:
    qnzsip_agent();
    void pick_up() override;
    void put_down() override;
    int texts_to_handset() const override { return handset_.received; }
    int gateway_requests() const override { return gateway_.log_lines(); }

private:
    process gateway_;
    udp_socket handset_;
};

// As light as it can be while it still answers calls: one codec module, no audio driver, no message trace.
struct baresip_agent : agent {
    baresip_agent();
};

}  // namespace qnz::bench
