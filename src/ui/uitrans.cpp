#include "ui/uitrans.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "core/log.h"
#include "core/settings.h"
#include "core/socket_io.h"
#include "phone/app.h"

namespace qnz {
namespace {

constexpr int MAX_QUEUED_TEXTS = 1024;
constexpr msec FULL_UI_PAUSE = 50;

// No address for an IPv4 channel, whose socket is connected.
sock_address destination_of(const std::string& ui_addr) {
    return parse_sockaddr_in(ui_addr) ? sock_address() : sock_address::unix_path(ui_addr);
}

int connect_udp(int fd, const sock_address& ui) {
    if (connect(fd, ui.get(), ui.len) == 0) return 0;
    LOG("connect error:%s", strerror(errno));
    return -1;
}

int bind_unix(int fd, const std::string& path) {
    unlink(path.c_str());
    LOG("create socket %d with %s", fd, path.c_str());
    const sock_address own = sock_address::unix_path(path);
    if (bind(fd, own.get(), own.len) == 0) return 0;
    LOG("socket bind error:%s", strerror(errno));
    return -1;
}

unique_fd create_ui_socket(const std::string& address, int type, const std::string& bind_path) {
    const std::optional<sockaddr_in> ipv4 = parse_sockaddr_in(address);
    unique_fd sock(socket(ipv4 ? AF_INET : AF_UNIX, type | SOCK_CLOEXEC, 0));
    if (!sock) {
        LOG("socket create error:%s", strerror(errno));
    } else if ((ipv4 ? connect_udp(sock.get(), *ipv4) : bind_unix(sock.get(), bind_path)) < 0) {
        sock.reset();
    }
    return sock;
}

void greet(int fd, const std::string& ui_addr) {
    if (gi_old_ui == UI_DIALECT_OLDUI) return;
    const char* greeting =
        gi_old_ui == UI_DIALECT_NEWUI ? "STATE CCP/1.0\nphone-state: START-IN-PROGRESS\n" : "RSIP";
    send_datagram(fd, greeting, destination_of(ui_addr));
}

int resume_sending(ksock& sock) {
    sock.send_paused = false;
    return 0;
}

void log_text(const ksock& sock, const std::string& ui_addr, const std::string& text) {
    if (gi_old_ui == UI_DIALECT_NEWUI) {
        LOG("send msg to ui socket=%d addr:%s\n%s\n", sock.fd, ui_addr.c_str(), text.c_str());
    } else {
        LOG("send msg:%s to ui socket=%d addr:%s", text.c_str(), sock.fd, ui_addr.c_str());
    }
}

int ui_trans_send(ksock& sock) {
    const send_buf* text = klist_first(sock.send_bufs);
    if (!text) return 0;
    line& ln = ksock_owner<line>(sock);
    const int error = send_datagram(sock.fd, text->data, text->addr) < 0 ? errno : 0;
    if (error == EAGAIN) {
        // poll() calls an unconnected socket writable however full its receiver is, so only time can tell.
        sock.send_paused = true;
        ktimer_set(timers_of(ln), FULL_UI_PAUSE, resume_sending, sock);
        return 0;
    }
    log_text(sock, ln.ui_addr.value_or(""), text->data);
    if (error) LOG("send error:%s", strerror(error));
    klist_pop(sock.send_bufs);
    return error ? -1 : 0;
}

// poll() reports a refused datagram again and again until the error has been fetched.
int ui_trans_error(ksock& sock) {
    int error = 0;
    socklen_t size = sizeof error;
    return getsockopt(sock.fd, SOL_SOCKET, SO_ERROR, &error, &size);
}

}  // namespace

int ui_open(line& ln, ksock_callback reader) {
    ln.ui_sock = ln.ui_addr ? create_ui_socket(*ln.ui_addr, SOCK_DGRAM, ln.ui_cli_path)
                            : unique_fd(fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
    if (!ln.ui_sock) {
        LOG("socket create error!");
        return -1;
    }
    if (ln.ui_addr) greet(ln.ui_sock.get(), *ln.ui_addr);
    // The end of a pipe comes as a hang-up, and the reader must see it.
    const ksock_callback on_error = ln.ui_addr ? ui_trans_error : reader;
    ksock_register(app_of(ln).socks, ln.ui_sock.get(), ui_trans_send, reader, on_error, ln);
    return 0;
}

void line_ui_cmd(line& ln, std::string_view text) {
    if (!ln.ui_addr) {
        log_print(log_stream::out, "\033[1;36m%.*s\n\033[m", SV_ARG(text));
        return;
    }
    ksock_list& socks = app_of(ln).socks;
    // When the handset reads again, the newest texts tell it where the line stands.
    ksock* sock = ksock_find(socks, ln.ui_sock.get());
    if (sock && sock->send_bufs.count() >= MAX_QUEUED_TEXTS) {
        LOG("the ui does not read, its oldest text is dropped!");
        klist_pop(sock->send_bufs);
    }
    ksock_sendto(socks, ln.ui_sock.get(), std::string(text) + '\0', destination_of(*ln.ui_addr));
}

void group_ui_cmd(group& grp, std::string_view text) {
    for (line& ln : grp.lines) line_ui_cmd(ln, text);
}

}  // namespace qnz
