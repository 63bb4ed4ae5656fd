#pragma once
// The account facts of the machine a measurement is taken on.

#include <optional>
#include <string>

namespace bv {

class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    // Login name of the process owner (UTF-8), or nothing when it cannot be read.
    virtual std::optional<std::string> UserName() const = 0;
    // First IPv4 address of the local host's own name as dotted text, or nothing.
    virtual std::optional<std::string> HostAddress() const = 0;
};

// getpwuid_r for the user; gethostname + getaddrinfo for the address.
class PosixSystemInfo final : public SystemInfo {
public:
    std::optional<std::string> UserName() const override;
    std::optional<std::string> HostAddress() const override;
};

// Fixed answers, for tests and reproducible command-line output.
class FixedSystemInfo final : public SystemInfo {
public:
    FixedSystemInfo(std::optional<std::string> user, std::optional<std::string> address)
        : user_(std::move(user)), address_(std::move(address)) {}
    std::optional<std::string> UserName() const override { return user_; }
    std::optional<std::string> HostAddress() const override { return address_; }

private:
    std::optional<std::string> user_;
    std::optional<std::string> address_;
};

}  // namespace bv
