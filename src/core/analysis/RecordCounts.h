#pragma once
// The counts a measurement record keeps of its run must fit the record: flashes within the flash
// slots, responses within the response slots, hits and late answers within the responses,
// answered and missed flashes within the flashes shown, repeats within what the repeat limit
// allows. A record whose counts break this is damaged (or was read in another version's layout);
// its figures would be nonsense on the page.

#include <optional>
#include <string>

namespace bv {

class CRawdata;

// Nothing when the counts fit; else one line that names the counts that do not.
std::optional<std::string> RecordCountProblem(const CRawdata& raw);

}  // namespace bv
