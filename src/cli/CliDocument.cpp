#include "CliDocument.h"

#include <iostream>

namespace bv::cli {

CliSession::CliSession(std::optional<std::string> password)
    : prompt_(std::move(password)), app_(prompt_, system_, std::string()) {}

CBlinkvaleDoc* CliSession::Open(const std::string& path, int& status) {
    doc_ = std::make_unique<CBlinkvaleDoc>(app_);
    if (!doc_->OnOpenDocument(path)) {
        std::cerr << kMsgOpenFailed << '\n';
        status = prompt_.WrongPassword() ? 3 : 2;
        doc_.reset();
        return nullptr;
    }
    return doc_.get();
}

}  // namespace bv::cli
