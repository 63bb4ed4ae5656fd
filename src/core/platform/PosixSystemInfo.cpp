/*
 * Reads the account facts of a measurement from POSIX calls: the effective user's login name
 * through the reentrant password lookup, and the first IPv4 address the local host name resolves
 * to. Either answer is empty when its lookup fails.
 */
#include "platform/SystemInfo.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace bv {

std::optional<std::string> PosixSystemInfo::UserName() const {
    // A fixed 16 KiB buffer holds the passwd strings; an entry needing more makes getpwuid_r fail,
    // and the name comes back empty rather than retried larger.
    std::vector<char> buffer(16384);
    passwd pwd{};
    passwd* result = nullptr;
    if (getpwuid_r(geteuid(), &pwd, buffer.data(), buffer.size(), &result) != 0 || result == nullptr ||
        result->pw_name == nullptr || result->pw_name[0] == '\0') {
        return std::nullopt;
    }
    return std::string(result->pw_name);
}

std::optional<std::string> PosixSystemInfo::HostAddress() const {
    char host[256] = {};
    // One byte short of the buffer, so the zero-filled last byte still ends a truncated name.
    if (gethostname(host, sizeof host - 1) != 0) return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0 || list == nullptr) return std::nullopt;
    std::optional<std::string> address;
    // Stops at the first entry that converts to text.
    for (const addrinfo* a = list; a != nullptr && !address; a = a->ai_next) {
        if (a->ai_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) address = std::string(text);
    }
    freeaddrinfo(list);
    return address;
}

}  // namespace bv
