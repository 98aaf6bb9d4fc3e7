// The real daemon through a proxy that checks every credential as the strictest border controllers do.
#include <gmock/gmock.h>
#include <poll.h>

#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "core/md5.h"
#include "core/text.h"
#include "support/digest_check.h"
#include "support/loopback_socket.h"
#include "support/process/device.h"
#include "support/rig/sip_text.h"

namespace qnz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Registrar, proxy and the party called, in one socket, served by a thread of its own. It challenges every
// request that comes without credentials, with a nonce of its own, and refuses with 403 one whose credential
// is not right for it: a wrong password, a uri other than the Request-URI, a body that does not match, or a
// count that is not one above the last for that nonce. The ACK of its 2xx must carry the INVITE's.
class checking_proxy {
public:
    checking_proxy()
        : thread_([this](const std::stop_token& stop) {
              while (!stop.stop_requested()) serve();
          }) {}

    std::string endpoint() const { return endpoint_text(socket_.address()); }

    // By method, with re-INVITEs apart.
    int accepted(const std::string& kind) {
        const std::lock_guard lock(mutex_);
        return accepted_[kind];
    }

    std::vector<std::string> faults() {
        const std::lock_guard lock(mutex_);
        return faults_;
    }

    // Every response digest that came, and the HA1 that they were made from.
    std::vector<std::string> secrets() {
        const std::lock_guard lock(mutex_);
        return secrets_;
    }

private:
    static constexpr int POLL_PERIOD_MS = 10;

    void serve() {
        pollfd ready{socket_.fd(), POLLIN, 0};
        if (poll(&ready, 1, POLL_PERIOD_MS) <= 0) return;
        while (const auto datagram = socket_.receive()) {
            const sip_text request = sip_text::parse(datagram->data);
            const std::lock_guard lock(mutex_);
            if (!request.method().empty()) handle(request, datagram->from);
        }
    }

    void handle(const sip_text& request, const sockaddr_in& from) {
        const std::string method = request.method();
        if (method == "ACK") return check_ack(request);
        if (method != "REGISTER" && method != "INVITE" && method != "BYE") return reply(request, from, 200);

        const std::string header = method == "REGISTER" ? "Authorization" : "Proxy-Authorization";
        const std::vector<std::string> credentials = request.headers(header);
        if (credentials.empty()) return challenge(request, from, method == "REGISTER");
        if (const std::string fault = check(request, credentials.front()); !fault.empty()) {
            faults_.push_back(request.start_line + ": " + fault);
            return reply(request, from, 403);
        }
        const bool reinvite = method == "INVITE" && !request.tag("To").empty();
        ++accepted_[reinvite ? "re-INVITE" : method];
        if (method == "REGISTER") return reply(request, from, 200, {"Expires: 4"});
        if (method == "INVITE") {
            invite_credentials_[request.cseq()] = credentials.front();
            return reply(request, from, 200, {"Contact: <sip:300@" + endpoint() + ">"}, audio_sdp());
        }
        reply(request, from, 200);
    }

    std::string check(const sip_text& request, const std::string& value) {
        digest_params params = parse_digest(value);
        secrets_.push_back(params["response"]);
        secrets_.push_back(CvtHex(MD5(params["username"] + ":" + params["realm"] + ":" + PASSWORD)));
        const auto issued = counts_.find(params["nonce"]);
        if (issued == counts_.end()) return "a nonce that was never given";
        const std::string due = format("%08x", ++issued->second);
        if (params["nc"] != due) return "nc " + params["nc"] + " where " + due + " is due";
        return digest_fault(params, {request.method(), request.uri(), request.body, PASSWORD});
    }

    void check_ack(const sip_text& ack) {
        const auto invite = invite_credentials_.find(ack.cseq());
        if (invite == invite_credentials_.end()) return;  // the ACK of a challenge
        if (ack.header("Proxy-Authorization") != invite->second)
            faults_.push_back(ack.start_line + ": not the credentials of its INVITE");
    }

    // The body of an INVITE is covered too.
    void challenge(const sip_text& request, const sockaddr_in& from, bool registrar) {
        const std::string nonce = format("nonce%d", ++serial_);
        counts_[nonce] = 0;
        const std::string value =
            format(R"(Digest realm="border", nonce="%s", opaque="o", qop="%s", algorithm=MD5)", nonce.c_str(),
                   registrar ? "auth" : "auth-int");
        reply(request, from, registrar ? 401 : 407,
              {(registrar ? "WWW-Authenticate: " : "Proxy-Authenticate: ") + value});
    }

    void reply(const sip_text& request, const sockaddr_in& to, int status, const header_lines& extra = {},
               const std::string& body = "") {
        sip_text response = response_to(request, status, "proxy");
        response.with(extra);
        response.body = body;
        socket_.send(response.text(), to);
    }

    loopback_socket socket_;
    std::mutex mutex_;
    std::vector<std::string> faults_;
    std::vector<std::string> secrets_;
    std::map<std::string, int> accepted_;
    std::map<std::string, unsigned> counts_;         // of each nonce given, the last seen
    std::map<int, std::string> invite_credentials_;  // by CSeq
    int serial_ = 0;
    std::jthread thread_;  // last, so that it stops before the rest goes
};

TEST(CheckingProxy, AcceptsEveryRequestOfARegistrationAndACall) {
    checking_proxy proxy;
    device alice("Alice", "100");
    alice.start_registered(proxy.endpoint(), "SIP_CONTACT0_EXPIRED=4\n");
    alice.handset.lift();
    alice.handset.send("300#");
    alice.handset.expect("CONNECTED");
    alice.handset.send(":hold");
    EXPECT_TRUE(eventually([&] { return proxy.accepted("re-INVITE") == 1; }));
    alice.handset.send(":hold");
    EXPECT_TRUE(eventually([&] { return proxy.accepted("re-INVITE") == 2; }));
    // Refreshed every two seconds.
    EXPECT_TRUE(eventually([&] { return proxy.accepted("REGISTER") >= 3; }));
    alice.handset.hang_up();
    EXPECT_TRUE(eventually([&] { return proxy.accepted("BYE") == 1; }));

    EXPECT_EQ(proxy.accepted("INVITE"), 1);
    EXPECT_THAT(proxy.faults(), IsEmpty());
    const std::string log = alice.daemon.err.all();
    EXPECT_THAT(log, Not(HasSubstr(PASSWORD)));
    EXPECT_THAT(log, HasSubstr("cnonce="));
    for (const std::string& secret : proxy.secrets()) EXPECT_THAT(log, Not(HasSubstr(secret)));
}

}  // namespace
}  // namespace qnz::test
