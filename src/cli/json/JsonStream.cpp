/*
 * Writes JSON straight to an ostream. open_ holds one Level per open object or array and records
 * whether it already has a member. afterKey_ marks that a key was just written, so the next value
 * follows it on the same line with no comma.
 */
#include "JsonStream.h"

#include <charconv>

namespace bv::cli {

void JsonStream::NewLine(size_t depth) {
    if (indent_ < 0) return;  // compact, as dump(-1)
    out_.put('\n');
    for (size_t i = 0; i < depth * static_cast<size_t>(indent_); ++i) out_.put(' ');
}

// A value right after a key takes no separator. Outside any container it writes nothing. Otherwise
// a comma goes before all but the first member, then a newline indented to the current depth.
void JsonStream::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (open_.empty()) return;
    if (!open_.back().empty) out_.put(',');
    open_.back().empty = false;
    NewLine(open_.size());
}

void JsonStream::Key(std::string_view key) {
    BeforeValue();
    // Keys are escaped by nlohmann; invalid UTF-8 is replaced rather than thrown on.
    out_ << Json(key).dump(-1, ' ', false, Json::error_handler_t::replace) << (indent_ < 0 ? ":" : ": ");
    afterKey_ = true;
}

void JsonStream::BeginObject() {
    BeforeValue();
    out_.put('{');
    open_.push_back({});
}

void JsonStream::BeginArray() {
    BeforeValue();
    out_.put('[');
    open_.push_back({});
}

// An empty container closes on its own line as {} or [], as dump does; each End needs a matching
// Begin.
void JsonStream::Close(char bracket) {
    const bool empty = open_.back().empty;
    open_.pop_back();
    if (!empty) NewLine(open_.size());
    out_.put(bracket);
}

void JsonStream::EndObject() { Close('}'); }
void JsonStream::EndArray() { Close(']'); }

void JsonStream::Int(int64_t v) {
    BeforeValue();
    char text[24];
    // 24 bytes hold any int64_t: at most 19 digits plus a sign.
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    out_.write(text, end - text);
}

void JsonStream::Double(double v) { Value(Float64(v)); }
void JsonStream::Float(float v) { Value(Float32(v)); }
void JsonStream::String(std::string_view v) { Value(Json(v)); }

void JsonStream::Value(const Json& v) {
    BeforeValue();
    // The value is written compact whatever the indent, so a nested object passed here comes out
    // on one line.
    out_ << v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace bv::cli
