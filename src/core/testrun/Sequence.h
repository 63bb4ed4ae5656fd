#pragma once
// The presentation order of a run: one block of entries per scan, shuffled, consumed one entry
// per flash and reshuffled for the repeat of an unanswered flash.
//
// An entry v ≥ 0 presents position record v (a static flash, or the ramp of a dynamic flash);
// an entry v < 0 is a prompt entry presenting record ~v as an instant full flash. Within a scan
// every prompt comes after the ramp of its location, so that its size can come from the
// threshold that ramp reached.

#include <cstdint>
#include <optional>
#include <vector>

namespace bv {

class MsvcRandom;

class FlashSequence {
public:
    // Static flash mode: each scan's block presents each of its perScan positions once, in
    // random order. Draws perScan numbers per scan.
    void BuildStatic(int32_t perScan, int32_t nscans, MsvcRandom& random);
    // Dynamic flash mode: each block holds perScan ramp entries and `prompts` prompt entries
    // for distinct locations (0 ≤ prompts ≤ perScan). Draws `prompts` numbers per scan for the
    // locations, then perScan + prompts per scan for the shuffles.
    void BuildDynamic(int32_t perScan, int32_t prompts, int32_t nscans, MsvcRandom& random);
    // No entries (a refused preparation).
    void Clear();

    // The entry at the current position without consuming it; none at the end.
    std::optional<int32_t> Peek() const;
    // The entry at the current position, which then moves on by one; none at the end.
    std::optional<int32_t> Next();
    // Moves back onto the entry presented last; false (and nothing moves) at the start.
    bool StepBack();
    // For the repeat of an unanswered entry, after StepBack() onto it: swaps the entry at the
    // current position with a random later entry of the same scan (one draw), then restores the
    // order of ramps and prompts. The last entry of a scan stays in place and draws nothing.
    void Requeue(MsvcRandom& random);

    int32_t total() const { return static_cast<int32_t>(entries_.size()); }
    int32_t position() const { return pos_; }
    // Entries per scan block.
    int32_t blockSize() const { return block_; }
    bool dynamic() const { return dynamic_; }
    const std::vector<int32_t>& entries() const { return entries_; }

private:
    void Shuffle(size_t begin, int32_t size, MsvcRandom& random);
    // When entry p is a prompt whose ramp lies in (p, end), exchanges the two.
    void PromptAfterRamp(size_t p, size_t end);
    // When the ramp entry at q has its prompt in [begin, q), exchanges the two.
    void RampBeforePrompt(size_t begin, size_t q);

    std::vector<int32_t> entries_;
    std::vector<int32_t> urn_;
    int32_t pos_ = 0;
    int32_t block_ = 0;
    bool dynamic_ = false;
};

// floor(r · n / 32768): an index in 0 … n − 1 from a draw r in 0 … 32767.
inline int32_t DrawIndex(int r, int32_t n) {
    return static_cast<int32_t>(static_cast<int64_t>(r) * n / 32768);
}

}  // namespace bv
