// Opening a typical measurement under the strong protection: the 24 × 11 grid of a default
// test in three scans, sealed with the limits of new files, read back with its password. Prints
// the limits and the times (minimum, median, maximum of 7 opens); no limit is checked.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "LargeRecord.h"
#include "document/DocumentFile.h"
#include "document/StrongSeal.h"

int main() {
    const bv::CRawdata raw = bench::MakeRecord(24, 11, 3, 10);
    bv::CParam param;
    param.iencrypt = 1;
    const auto t0 = std::chrono::steady_clock::now();
    const std::string file =
        bv::EncodeStrongDocumentFile(bv::PasswordBlock{}, param, raw, nullptr, "correct horse battery staple");
    const double sealMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const bv::KdfLimits limits = bv::StrongKdfLimits();
    std::printf("Argon2id: %u passes over %llu MiB; file of %zu bytes sealed in %.0f ms\n", limits.ops,
                static_cast<unsigned long long>(limits.memBytes >> 20), file.size(), sealMs);
    std::vector<double> ms;
    for (int i = 0; i < 7; ++i) {
        const auto a = std::chrono::steady_clock::now();
        const bv::ReadOutcome out = bv::DecodeDocumentFile(file, bv::CParam{}, [](int attempt) {
            return attempt == 0 ? std::optional<std::string>("correct horse battery staple") : std::nullopt;
        });
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
        if (!out.status.ok) {
            std::printf("the file did not open: %s\n", out.status.message.c_str());
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("open: min %.0f ms, median %.0f ms, max %.0f ms\n", ms.front(), ms[ms.size() / 2], ms.back());
    return 0;
}
