/*
 * Builds and walks the flash order as one flat vector of per-scan blocks, and entries are only
 * ever moved within their own block. In dynamic mode, prompt entries are stored as the bitwise
 * complement of their ramp's record, so record 0 becomes −1 and stays apart from the ramp entries.
 * After every shuffle or requeue, swaps put each prompt back behind its ramp. A single cursor,
 * pos_, is advanced by Next and moved back by StepBack, and Requeue works at that cursor. When the
 * counts are invalid or would overflow int32, the sequence is left empty.
 */
#include "testrun/Sequence.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "util/MsvcRandom.h"

namespace bv {
namespace {

// Entries of `nscans` blocks of `block`, or −1 when they cannot be held.
int64_t EntryCount(int32_t block, int32_t nscans) {
    // The product is taken in 64 bits, so 70000 × 40000 = 2.8e9 is caught here instead of wrapping
    // to a wrong size.
    const int64_t n = static_cast<int64_t>(block) * nscans;
    return n > std::numeric_limits<int32_t>::max() ? -1 : n;
}

}  // namespace

void FlashSequence::Clear() {
    entries_.clear();
    urn_.clear();
    pos_ = 0;
    block_ = 0;
    dynamic_ = false;
}

// Each position of the block is swapped with a position drawn over the whole block, not only over
// the remaining positions, so every call makes exactly `size` draws.
void FlashSequence::Shuffle(size_t begin, int32_t size, MsvcRandom& random) {
    for (size_t i = begin; i < begin + static_cast<size_t>(size); ++i) {
        const size_t j = begin + static_cast<size_t>(DrawIndex(random.Next(), size));
        std::swap(entries_[i], entries_[j]);
    }
}

void FlashSequence::BuildStatic(int32_t perScan, int32_t nscans, MsvcRandom& random) {
    Clear();
    if (perScan < 1 || nscans < 1) return;
    const int64_t total = EntryCount(perScan, nscans);
    if (total < 0) return;
    entries_.resize(static_cast<size_t>(total));
    // Entries start as 0 … total − 1, so scan s holds records s·perScan … s·perScan + perScan − 1
    // before its shuffle.
    for (size_t i = 0; i < entries_.size(); ++i) entries_[i] = static_cast<int32_t>(i);
    for (int32_t s = 0; s < nscans; ++s) {
        Shuffle(static_cast<size_t>(s) * static_cast<size_t>(perScan), perScan, random);
    }
    block_ = perScan;
}

void FlashSequence::BuildDynamic(int32_t perScan, int32_t prompts, int32_t nscans,
                                 MsvcRandom& random) {
    Clear();
    if (perScan < 1 || nscans < 1 || prompts < 0 || prompts > perScan) return;
    const int32_t block = perScan + prompts;
    const int64_t total = EntryCount(block, nscans);
    if (total < 0) return;
    entries_.resize(static_cast<size_t>(total));
    urn_.resize(static_cast<size_t>(perScan));

    // Ramp entries in order, then prompts for locations drawn without replacement.
    for (int32_t s = 0; s < nscans; ++s) {
        const size_t b = static_cast<size_t>(s) * static_cast<size_t>(block);
        for (int32_t i = 0; i < perScan; ++i) entries_[b + static_cast<size_t>(i)] = s * perScan + i;
        for (int32_t i = 0; i < perScan; ++i) urn_[static_cast<size_t>(i)] = i;
        // This draws without replacement: the chosen urn slot is overwritten by the last unused
        // one, and the range shrinks by one. With perScan 4, drawing u = 1 takes location 1, and
        // the urn becomes 0, 3, 2.
        for (int32_t j = 0; j < prompts; ++j) {
            const int32_t u = DrawIndex(random.Next(), perScan - j);
            const int32_t g = urn_[static_cast<size_t>(u)];
            urn_[static_cast<size_t>(u)] = urn_[static_cast<size_t>(perScan - j - 1)];
            entries_[b + static_cast<size_t>(perScan + j)] = ~(s * perScan + g);
        }
    }
    for (int32_t s = 0; s < nscans; ++s) {
        const size_t b = static_cast<size_t>(s) * static_cast<size_t>(block);
        const size_t end = b + static_cast<size_t>(block);
        Shuffle(b, block, random);
        // Scanning forward, a prompt found ahead of its ramp changes places with that ramp; the
        // prompt then sits after the ramp, so reaching it again causes no further swap.
        for (size_t p = b; p < end; ++p) PromptAfterRamp(p, end);
    }
    block_ = block;
    dynamic_ = true;
}

void FlashSequence::PromptAfterRamp(size_t p, size_t end) {
    const int32_t v = entries_[p];
    if (v >= 0) return;
    const int32_t ramp = ~v;
    for (size_t q = p + 1; q < end; ++q) {
        if (entries_[q] == ramp) {
            std::swap(entries_[p], entries_[q]);
            return;
        }
    }
}

void FlashSequence::RampBeforePrompt(size_t begin, size_t q) {
    const int32_t prompt = ~entries_[q];
    for (size_t p = begin; p < q; ++p) {
        if (entries_[p] == prompt) {
            std::swap(entries_[p], entries_[q]);
            return;
        }
    }
}

std::optional<int32_t> FlashSequence::Peek() const {
    // A cursor outside the entries (negative, or at or past the end) yields no entry.
    if (pos_ < 0 || pos_ >= total()) return std::nullopt;
    return entries_[static_cast<size_t>(pos_)];
}

std::optional<int32_t> FlashSequence::Next() {
    std::optional<int32_t> v = Peek();
    if (v) ++pos_;
    return v;
}

bool FlashSequence::StepBack() {
    if (pos_ <= 0) return false;
    --pos_;
    return true;
}

void FlashSequence::Requeue(MsvcRandom& random) {
    if (block_ <= 0 || pos_ < 0 || pos_ >= total()) return;
    // For example, with block 10 and pos 23, 23 % 10 = 3, so 7 entries (23 … 29) remain in the
    // scan.
    const int32_t left = block_ - pos_ % block_;  // entries left in the scan, this one included
    // The last entry of a scan has nothing later in the scan to swap with, so it returns before
    // drawing.
    if (left - 1 <= 0) return;
    const float u = static_cast<float>(random.Next()) / 32767.0f;
    // u lies in 0 … 1, so k runs from 1 (u = 0) to left − 1 (u = 1, giving left − 0.5 truncated).
    // With left 7 and u 0.5, 2.5 + 1.5 = 4, so k = 4. The clamp guards against rounding.
    int32_t k = static_cast<int32_t>(static_cast<float>(left - 2) * u + 1.5);
    k = std::clamp(k, 1, left - 1);

    const size_t cur = static_cast<size_t>(pos_);
    const size_t other = cur + static_cast<size_t>(k);
    const size_t end = cur + static_cast<size_t>(left);
    const int32_t requeued = entries_[cur];
    std::swap(entries_[cur], entries_[other]);
    if (!dynamic_) return;
    // A prompt brought forward must not come before its ramp.
    PromptAfterRamp(cur, end);
    // Nor may the requeued ramp move behind its own prompt: that prompt would take its size
    // from a record the next flash has overwritten.
    if (requeued >= 0 && entries_[other] == requeued) RampBeforePrompt(cur + 1, other);
}

}  // namespace bv
