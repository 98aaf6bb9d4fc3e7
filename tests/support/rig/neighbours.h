// The daemon's two neighbours on the device: the user-interface process of a line, and the media gateway.
#pragma once

#include <functional>
#include <string>

#include "core/unique_fd.h"
#include "mgsim/gateway.h"
#include "support/rig/transcript.h"

namespace qnz::test {

// Its transcript holds the texts without their NUL. The daemon has finished reacting when a call returns.
class scripted_handset : public transcript {
public:
    scripted_handset(std::string own_path, std::function<void()> settle);

    void send(std::string_view command);
    void lift() { send("hd"); }
    void hang_up() { send("hu"); }
    void flash() { send("hf"); }
    // Lifts the handset first.
    void dial(std::string_view digits);

    const std::string& path() const { return path_; }
    std::string daemon_path() const { return path_ + "-daemon"; }

    bool reading = true;
    bool serve();

private:
    std::string path_;
    unique_fd socket_;
    std::function<void()> settle_;
};

// Its transcript holds the stand-in's request lines.
class scripted_gateway : public transcript, public mgsim::gateway {
public:
    bool serve();
};

}  // namespace qnz::test
