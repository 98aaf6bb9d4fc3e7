#include "media/mgtrans.h"

#include <cerrno>
#include <cstring>

#include "core/log.h"
#include "core/settings.h"
#include "core/socket_io.h"
#include "phone/app.h"
#include "phone/codecs.h"

namespace qnz {
namespace {

constexpr msec RECONNECT_INTERVAL = 1'000;

int line_connect_mg_timer(line& ln);

// Every line and daemon on the host takes this name in turn. One that cannot does without.
void name_watch_socket(int fd) {
    const sock_address name = sock_address::unix_path(gs_mg_watch_path);
    unlink(gs_mg_watch_path.c_str());
    if (bind(fd, name.get(), name.len) != 0) LOG("socket bind error:%s", std::strerror(errno));
}

unique_fd create_mg_socket(std::string_view address) {
    const auto to = mgcli_parse_address(address);
    if (!to) return {};
    unique_fd fd(socket(to->storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) {
        LOG("socket create error:%s", std::strerror(errno));
        return {};
    }
    if (to->storage.ss_family == AF_UNIX) name_watch_socket(fd.get());
    const int error = connect_by(fd.get(), *to, clock_deadline(MG_TIMEOUT));
    if (!error) return fd;
    LOG("connect error:%s", std::strerror(error));
    return {};
}

int mg_trans_send(ksock&) {
    return 0;
}

// The client goes at once, and with it every call's session id.
int mg_trans_error(ksock& sock) {
    if (sock.fd < 0) return 0;
    LOG("restart mg....");
    line& ln = ksock_owner<line>(sock);
    sock.fd = -1;
    ln.mg_sock.reset();
    ln.mg_info = nullptr;
    ln.mgcli.reset();
    line_connect_mg(ln);
    return 0;
}

int mg_trans_recv(ksock& sock) {
    const ssize_t count = recv_datagram(sock.fd, gs_buffer);
    const bool alive = count > 0 || (count < 0 && errno == EAGAIN);
    return alive ? 0 : mg_trans_error(sock);
}

int line_connect_mg_timer(line& ln) {
    unique_fd watch = create_mg_socket(ln.mg_addr);
    if (!watch) {
        LOG("mg connect error!");
        return 1;
    }
    ln.mgcli = create_mgcli(ln.mg_addr);
    ln.mg_info = mg_getinfo(ln.mgcli.get());
    if (!ln.mgcli) {
        LOG("mg client create error!");
        return 1;
    }
    line_media_init(ln);
    ln.mg_sock = std::move(watch);
    ksock_register(app_of(ln).socks, ln.mg_sock.get(), mg_trans_send, mg_trans_recv, mg_trans_error, ln);
    return 0;
}

}  // namespace

void line_connect_mg(line& ln) {
    ktimer_rearm(timers_of(ln), RECONNECT_INTERVAL, line_connect_mg_timer, ln);
}

void group_connect_mg(group& grp) {
    LOG_CHECKPOINT();
    for (line& ln : grp.lines) line_connect_mg(ln);
}

}  // namespace qnz
